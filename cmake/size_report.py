#!/usr/bin/env python3
"""Size report of a Windows program: bytes per section as stored in the file,
and how the file divides between the program's code and data, the embedded
song, the compiler's and C library's run-time, the import tables and the
headers with their alignment padding.

Usage: size_report.py PROGRAM.exe PROGRAM.exe.map

The sections come from the file's own PE headers; the shares from the linker's
map, which names the object each input section came from. Objects of the GCC
and MinGW libraries count as run-time, the embedded song's object as the song,
everything else (link-time optimised units included) as the program."""
import re
import struct
import sys


def pe_sections(path):
    """(name, bytes in the file) of every section, in file order."""
    data = open(path, 'rb').read()
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    count = struct.unpack_from('<H', data, pe + 6)[0]
    optional_size = struct.unpack_from('<H', data, pe + 20)[0]
    table = pe + 24 + optional_size
    sections = []
    for k in range(count):
        entry = table + 40 * k
        name = data[entry:entry + 8].rstrip(b'\0').decode('ascii', 'replace')
        raw_size = struct.unpack_from('<I', data, entry + 16)[0]
        sections.append((name, raw_size))
    return len(data), sections


def share_of(path):
    if 'embedded_song' in path:
        return 'song'
    if path.startswith('/usr/'):
        return 'run-time'
    return 'program'


def map_shares(path):
    """Bytes per share, from the input sections the map lists under every
    output section that the file stores (not .bss, not the import tables)."""
    shares = {'program': 0, 'song': 0, 'run-time': 0}
    output = None
    pending = None  # an input section whose name filled the line
    entry = re.compile(r'^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$')
    lines = open(path, encoding='utf-8', errors='replace').read().splitlines()
    # What precedes the memory map lists the sections that were dropped.
    start = lines.index('Linker script and memory map')
    for line in lines[start + 1:]:
        if line and not line[0].isspace():
            output = line.split()[0]
            pending = None
            continue
        if output is None or output in ('.bss', '.idata') or output.startswith('/DISCARD'):
            continue
        match = entry.match(line)
        if match is None:
            pending = line.strip() if re.match(r'^ \S+$', line) else None
            continue
        name = match.group(1) or pending
        pending = None
        if name is None or name.startswith('*') or name.startswith('.idata'):
            continue
        size = int(match.group(3), 16)
        origin = match.group(4).strip()
        if size and not origin.startswith('load address'):
            shares[share_of(origin)] += size
    return shares


def main():
    program, mapfile = sys.argv[1], sys.argv[2]
    total, sections = pe_sections(program)
    print(f'size of {program}: {total} bytes')
    print('  sections (bytes in the file):')
    for name, size in sections:
        print(f'    {name:<10}{size:>8}')
    shares = map_shares(mapfile)
    imports = sum(size for name, size in sections if name == '.idata')
    other = total - sum(shares.values()) - imports
    print('  shares:')
    for label, size in (('program code and data', shares['program']), ('song image', shares['song']),
                        ('run-time (libgcc, libstdc++, MinGW)', shares['run-time']),
                        ('import tables', imports), ('headers and alignment', other)):
        print(f'    {label:<38}{size:>8}  {100.0 * size / total:5.1f} %')


if __name__ == '__main__':
    main()
