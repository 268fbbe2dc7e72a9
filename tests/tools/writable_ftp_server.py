#!/usr/bin/python3
"""A writable FTP server for the test of patchwell-publish's upload (pyftpdlib,
run with Debian's /usr/bin/python3):

    /usr/bin/python3 writable_ftp_server.py --root DIR --user NAME --password SECRET

It accepts that one user, who may make folders, store, rename and list files
under DIR. Its first line on standard output is the port it listens on
(127.0.0.1, chosen by the system); then one line per event, flushed at once:

    login NAME              a login was accepted
    login-failed NAME       a login was refused
    received PATH           an upload completed (PATH relative to DIR)
    renamed FROM TO         a file was renamed

It stops when its standard input ends, or on SIGTERM.
"""

import argparse
import os
import signal
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def event(*words):
    print(" ".join(str(word) for word in words), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    options = parser.parse_args()
    root = os.path.realpath(options.root)

    def relative(path):
        return os.path.relpath(os.path.realpath(path), root)

    class Handler(FTPHandler):
        auth_failed_timeout = 0

        def on_login(self, username):
            event("login", username)

        def on_login_failed(self, username, password):
            event("login-failed", username)

        def on_file_received(self, file):
            event("received", relative(file))

        def ftp_RNTO(self, path):
            renamed = FTPHandler.ftp_RNTO(self, path)
            if renamed:
                event("renamed", relative(renamed[0]), relative(renamed[1]))
            return renamed

    authorizer = DummyAuthorizer()
    authorizer.add_user(options.user, options.password, root, perm="elradfmw")
    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), Handler)
    event(server.address[1])

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except OSError:
            pass
        os.kill(os.getpid(), signal.SIGTERM)

    threading.Thread(target=watch_stdin, daemon=True).start()
    try:
        server.serve_forever(timeout=0.2, handle_exit=False)
    except SystemExit:
        pass
    finally:
        server.close_all()


if __name__ == "__main__":
    main()
