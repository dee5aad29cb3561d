#!/usr/bin/env python3
"""The page's server (scripts/web_server.py) answers this machine's browser and
refuses everything else: requests naming another host, malformed requests,
paths outside its folder, connections that take too long, and more
connections than it has threads for.

    server_test.py SCRIPTS/web_server.py
"""
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVER = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../scripts/web_server.py")
TIMEOUT = 0.5
THREADS = 4


class PageServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        site = os.path.join(cls.folder.name, "site")
        os.makedirs(os.path.join(site, "sub"))
        with open(os.path.join(site, "index.html"), "w") as page:
            page.write("<p>page</p>")
        with open(os.path.join(cls.folder.name, "secret"), "w") as secret:
            secret.write("secret")
        cls.server = subprocess.Popen(
            [sys.executable, SERVER, "0", site, "--timeout", str(TIMEOUT), "--threads", str(THREADS), "--quiet"],
            stdout=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        cls.port = int(line.split("http://127.0.0.1:")[1].split("/")[0])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)
        cls.folder.cleanup()

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=10)

    def exchange(self, request):
        """The status code of the answer to `request` (raw bytes), 0 for none."""
        with self.connect() as connection:
            connection.sendall(request)
            answer = b""
            while chunk := connection.recv(65536):
                answer += chunk
        return int(answer.split(b" ")[1]) if answer.startswith(b"HTTP/") else 0

    def threads(self):
        with open(f"/proc/{self.server.pid}/status") as status:
            return next(int(line.split()[1]) for line in status if line.startswith("Threads:"))

    def test_answers_only_requests_for_its_own_address(self):
        own = f"127.0.0.1:{self.port}".encode()
        cases = [
            (b"GET / HTTP/1.1\r\nHost: " + own + b"\r\n\r\n", 200),
            (b"GET /index.html HTTP/1.1\r\nHost: localhost:%d\r\n\r\n" % self.port, 200),
            (b"HEAD / HTTP/1.1\r\nHost: LOCALHOST:%d\r\n\r\n" % self.port, 200),
            # A name that a page elsewhere made point here (DNS rebinding).
            (b"GET / HTTP/1.1\r\nHost: rebound.example:%d\r\n\r\n" % self.port, 403),
            (b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (self.port + 1), 403),
            (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 403),
            (b"GET / HTTP/1.0\r\n\r\n", 400),
            # Malformed requests.
            (b"GET /\0 HTTP/1.1\r\nHost: " + own + b"\r\n\r\n", 400),
            (b"GET /%00 HTTP/1.1\r\nHost: " + own + b"\r\n\r\n", 400),
            (b"GET /index.html%00.js HTTP/1.1\r\nHost: " + own + b"\r\n\r\n", 400),
            (b"NONSENSE\r\n\r\n", 400),
            (b"GET / HTTP/9.9\r\nHost: " + own + b"\r\n\r\n", 505),
            (b"GET / HTTP/1.1\r\nHost " + own + b"\r\n\r\n", 400),
            (b"\xff\xfe / HTTP/1.1\r\nHost: " + own + b"\r\n\r\n", 501),
            # Only files of its folder, and no listing of a folder.
            (b"GET /../secret HTTP/1.1\r\nHost: " + own + b"\r\n\r\n", 404),
            (b"GET /%2e%2e/secret HTTP/1.1\r\nHost: " + own + b"\r\n\r\n", 404),
            (b"GET /sub/ HTTP/1.1\r\nHost: " + own + b"\r\n\r\n", 404),
            (b"POST / HTTP/1.1\r\nHost: " + own + b"\r\nContent-Length: 0\r\n\r\n", 501),
        ]
        for request, status in cases:
            with self.subTest(request=request):
                self.assertEqual(self.exchange(request), status)

    def test_cuts_a_connection_that_takes_too_long(self):
        for sent in [b"", b"GET / HTTP/1.1\r\n"]:
            with self.subTest(sent=sent), self.connect() as connection:
                connection.sendall(sent)
                start = time.monotonic()
                self.assertEqual(connection.recv(100), b"")
                self.assertLess(time.monotonic() - start, TIMEOUT + 1.5)
        # One header byte at a time, each within the socket's timeout: cut all the same.
        with self.connect() as connection:
            start = time.monotonic()
            try:
                while time.monotonic() - start < TIMEOUT + 3:
                    connection.sendall(b"X")
                    time.sleep(TIMEOUT / 4)
            except OSError:
                pass
            self.assertLess(time.monotonic() - start, TIMEOUT + 2)

    def test_holds_no_more_threads_than_its_bound(self):
        before = self.threads()
        idle = [self.connect() for _ in range(30)]
        time.sleep(0.3)
        self.assertLessEqual(self.threads(), before + THREADS)
        for connection in idle:
            connection.close()
        # Once they are gone, it answers again.
        request = b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % self.port
        for _ in range(20):
            if self.exchange(request) == 200:
                break
            time.sleep(TIMEOUT / 4)
        self.assertEqual(self.exchange(request), 200)

    def test_takes_the_next_port_when_its_own_is_taken(self):
        site = os.path.join(self.folder.name, "site")
        second = subprocess.Popen([sys.executable, SERVER, str(self.port), site, "--quiet"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            said = second.stdout.readline()
            address = second.stdout.readline()
        finally:
            second.terminate()
            _, errors = second.communicate(timeout=10)
        self.assertRegex(said, rf"^Port {self.port} is taken by another program, so the page takes port \d+\.$")
        taken = int(said.rstrip(".\n").split()[-1])
        self.assertGreater(taken, self.port)
        self.assertIn(f"http://127.0.0.1:{taken}/", address)
        self.assertNotIn("Traceback", errors)


if __name__ == "__main__":
    unittest.main()
