#!/usr/bin/env python3
"""Serves one folder (the built page) on 127.0.0.1, to this machine's browser
only: requests must name the address it listens on in their Host header
(127.0.0.1:PORT or localhost:PORT), so that a page elsewhere cannot reach it
through a name that points here; a connection is cut after a time limit,
however slowly its client sends; a bounded number of threads answer, and
connections beyond them are closed at once; a malformed request gets 400.
Only GET and HEAD of files: no listings.

    web_server.py PORT FOLDER [--timeout SECONDS] [--threads N]

PORT 0 takes any free port; a port another program holds gives way to the
next free one of the nine after it (said in a sentence), or to a one-line
error when all are taken. Prints the page's address, then serves until
Ctrl-C or SIGTERM.
"""
import argparse
import errno
import http.server
import os
import signal
import socket
import sys
import threading
import time
import urllib.parse


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # One request per connection (HTTP/1.0): no idle connection holds a thread.
    protocol_version = "HTTP/1.0"
    # Every answer has a status line, even to a request without a version.
    default_request_version = "HTTP/1.0"
    server_version = "kelvatry-page"
    sys_version = ""
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".mjs": "text/javascript",
    }

    def setup(self):
        self.timeout = self.server.connection_timeout
        super().setup()

    def parse_request(self):
        if not super().parse_request():
            return False
        # A NUL, raw or escaped, would reach the file system's calls.
        if "\0" in self.path or "\0" in urllib.parse.unquote(self.path):
            self.send_error(400, "Bad request: a NUL in the path")
            return False
        host = self.headers.get("Host")
        if host is None:
            self.send_error(400, "Bad request: no Host header")
            return False
        if host.strip().lower() not in self.server.own_hosts:
            self.send_error(403, "Forbidden: this server answers only to " + self.server.own_hosts[0])
            return False
        return True

    def list_directory(self, path):
        self.send_error(404, "Not found")
        return None

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


class PageServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64  # a page's burst of requests waits in the backlog, not in SYN retries

    def __init__(self, port, folder, timeout, threads, verbose=True):
        self.folder = os.path.abspath(folder)
        self.connection_timeout = timeout
        self.verbose = verbose
        self.slots = threading.BoundedSemaphore(threads)
        self.deadlines = {}  # open connection -> when it is cut
        self.deadlines_lock = threading.Lock()
        super().__init__(("127.0.0.1", port), self.make_handler)
        port = self.server_address[1]
        self.own_hosts = [f"127.0.0.1:{port}", f"localhost:{port}"]
        threading.Thread(target=self.cut_overdue_connections, daemon=True).start()

    def cut_overdue_connections(self):
        # The socket timeout bounds each read and write; this bounds the whole
        # connection, however slowly a client trickles its bytes.
        while True:
            time.sleep(min(0.25, self.connection_timeout / 4))
            now = time.monotonic()
            with self.deadlines_lock:
                overdue = [c for c, deadline in self.deadlines.items() if deadline < now]
            for connection in overdue:
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def make_handler(self, request, client_address, server):
        return PageHandler(request, client_address, server, directory=self.folder)

    def process_request(self, request, client_address):
        # Beyond the bound a connection is closed unanswered: answering could
        # itself wait on a client that does not read.
        if not self.slots.acquire(blocking=False):
            self.shutdown_request(request)
            return
        with self.deadlines_lock:
            self.deadlines[request] = time.monotonic() + self.connection_timeout
        try:
            super().process_request(request, client_address)
        except Exception:
            self.forget(request)
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.forget(request)

    def forget(self, request):
        with self.deadlines_lock:
            self.deadlines.pop(request, None)
        self.slots.release()

    def handle_error(self, request, client_address):
        # A client that went away or timed out is no error of the server's.
        if not isinstance(sys.exc_info()[1], (ConnectionError, socket.timeout)):
            super().handle_error(request, client_address)


PORTS_TRIED = 10


def open_server(options):
    """The server on the port asked for or, when another program holds it, the
    next free one after it."""
    ports = [options.port] if options.port == 0 else range(options.port, min(options.port + PORTS_TRIED, 65536))
    for port in ports:
        try:
            server = PageServer(port, options.folder, options.timeout, options.threads, not options.quiet)
        except OSError as error:
            if error.errno != errno.EADDRINUSE:
                sys.exit(f"web_server.py: cannot listen on 127.0.0.1:{port}: {error.strerror}")
            continue
        if port != options.port:
            print(f"Port {options.port} is taken by another program, so the page takes port {port}.", flush=True)
        return server
    sys.exit(f"web_server.py: ports {ports[0]} to {ports[-1]} are all taken by other programs; "
             "give another port (scripts/web PORT)")


def main():
    parser = argparse.ArgumentParser(description="Serves the built page on 127.0.0.1.")
    parser.add_argument("port", type=int)
    parser.add_argument("folder")
    parser.add_argument("--timeout", type=float, default=10.0, help="seconds a connection may take (default 10)")
    parser.add_argument("--threads", type=int, default=16, help="connections answered at once (default 16)")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    options = parser.parse_args()
    if not os.path.isdir(options.folder):
        sys.exit(f"web_server.py: {options.folder} is not a folder; build the page first")
    server = open_server(options)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(f"The page is at http://{server.own_hosts[0]}/ (Ctrl-C stops the server).", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
