"""FTP server on loopback for the update-check tests: prints its port, then serves until killed.

usage: ftp_test_server.py ROOT USER PASSWORD [NAMES_FILE]

ROOT is the login folder. NAMES_FILE, when given, is the listing served in place of ROOT's files:
one name a line, hex-encoded, so a name may hold any byte a hostile server could send.
"""
import binascii
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password = sys.argv[1:4]
names = None
if len(sys.argv) > 4:
    with open(sys.argv[4], "rb") as f:
        names = [binascii.unhexlify(line.strip()).decode("utf-8", "surrogateescape")
                 for line in f if line.strip()]


class ListedFS(AbstractedFS):
    def listdir(self, path):
        return list(names) if names is not None else super().listdir(path)


class Handler(FTPHandler):
    abstracted_fs = ListedFS
    unicode_errors = "surrogateescape"  # names go out as the bytes they were given


logging.basicConfig(level=logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elr")
Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
