// A ZIP archive of stored (uncompressed) files whose sizes are known before
// their bytes: one buffer, each file's bytes written in place, the checksums
// and the directory filled in at the end. Dates are 1980-01-01, so the same
// files always give the same archive. No ZIP64: at most 4 GiB in all.
const LOCAL_HEADER = 30;
const CENTRAL_HEADER = 46;
const END_RECORD = 22;
const DOS_DATE = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
const encoder = new TextEncoder();

const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});

export function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

export class StoredZip {
  // entries: [{ name, size }], in the archive's order.
  constructor(entries) {
    this.entries = entries.map(({ name, size }) => ({ name: encoder.encode(name), size }));
    let offset = 0;
    for (const entry of this.entries) {
      entry.offset = offset;
      offset += LOCAL_HEADER + entry.name.length + entry.size;
    }
    this.directoryOffset = offset;
    const directorySize = this.entries.reduce((sum, entry) => sum + CENTRAL_HEADER + entry.name.length, 0);
    const total = offset + directorySize + END_RECORD;
    if (total > 0xffffffff || this.entries.length > 0xffff)
      throw new Error(`the stems take ${total} bytes, more than a ZIP file holds without ZIP64 (4 GiB)`);
    this.bytes = new Uint8Array(total);
  }

  // Where entry `index`'s bytes go.
  data(index) {
    const entry = this.entries[index];
    const from = entry.offset + LOCAL_HEADER + entry.name.length;
    return this.bytes.subarray(from, from + entry.size);
  }

  // Fills in the headers, the checksums and the directory; returns the archive.
  finish() {
    const view = new DataView(this.bytes.buffer, this.bytes.byteOffset, this.bytes.byteLength);
    let at = this.directoryOffset;
    for (const [index, entry] of this.entries.entries()) {
      const crc = crc32(this.data(index));
      // The fields local and central headers share, from "version needed" on.
      const common = (p) => {
        view.setUint16(p, 10, true);  // version needed: 1.0
        view.setUint16(p + 2, 0, true);  // flags
        view.setUint16(p + 4, 0, true);  // stored
        view.setUint16(p + 6, 0, true);  // time
        view.setUint16(p + 8, DOS_DATE, true);
        view.setUint32(p + 10, crc, true);
        view.setUint32(p + 14, entry.size, true);
        view.setUint32(p + 18, entry.size, true);
        view.setUint16(p + 22, entry.name.length, true);
        view.setUint16(p + 24, 0, true);  // extra field
      };
      view.setUint32(entry.offset, 0x04034b50, true);
      common(entry.offset + 4);
      this.bytes.set(entry.name, entry.offset + LOCAL_HEADER);
      view.setUint32(at, 0x02014b50, true);
      view.setUint16(at + 4, 20, true);  // made by: version 2.0
      common(at + 6);
      view.setUint16(at + 32, 0, true);  // comment
      view.setUint16(at + 34, 0, true);  // disk
      view.setUint16(at + 36, 0, true);  // internal attributes
      view.setUint32(at + 38, 0, true);  // external attributes
      view.setUint32(at + 42, entry.offset, true);
      this.bytes.set(entry.name, at + CENTRAL_HEADER);
      at += CENTRAL_HEADER + entry.name.length;
    }
    view.setUint32(at, 0x06054b50, true);
    view.setUint16(at + 4, 0, true);
    view.setUint16(at + 6, 0, true);
    view.setUint16(at + 8, this.entries.length, true);
    view.setUint16(at + 10, this.entries.length, true);
    view.setUint32(at + 12, at - this.directoryOffset, true);
    view.setUint32(at + 16, this.directoryOffset, true);
    view.setUint16(at + 20, 0, true);
    return this.bytes;
  }
}
