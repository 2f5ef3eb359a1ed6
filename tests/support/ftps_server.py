#!/usr/bin/python3
"""An FTPS server (explicit TLS, RFC 4217) on 127.0.0.1 for the tests of the FTP upload.

Usage: ftps_server.py FOLDER USER PASSWORD CERT KEY

One user who may write into FOLDER. TLS is required on the control connection before the login
and on every data connection, so a client that stays in clear text can neither log in nor send a
file. The server prints "PORT <n>" on its first line and logs to standard error.
"""

import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


class DataHandler(TLS_DTPHandler):
    # A client may start the data connection's handshake as soon as it has connected, before it
    # sends the command of the transfer (libcurl does). pyftpdlib would take those early bytes for
    # a closed connection; the handshake is read instead.
    def readable(self):
        if self._ssl_requested and not self._ssl_established:
            return True
        return super().readable()


def main():
    folder, user, password, cert, key = sys.argv[1:6]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, folder, perm="elradfmwMT")

    class Handler(TLS_FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.certfile = cert
    Handler.keyfile = key
    Handler.dtp_handler = DataHandler
    Handler.tls_control_required = True
    Handler.tls_data_required = True
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT", server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
