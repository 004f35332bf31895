#!/usr/bin/python3
"""A loopback SMTP server for the mail sender's tests, over aiosmtpd.

Delivers every mail it accepts into a maildir (one file per mail, under
<mailbox>/new). With --cert and --key it offers STARTTLS; with --user and
--password-file it offers AUTH PLAIN and LOGIN and checks the login; with
--auth-require-tls it offers AUTH only inside TLS, as a careful server does.
Listens on 127.0.0.1 only and runs until it is terminated.
"""
import argparse
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import AuthResult


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port', type=int, required=True)
    parser.add_argument('--mailbox', required=True)
    parser.add_argument('--cert')
    parser.add_argument('--key')
    parser.add_argument('--user')
    parser.add_argument('--password-file')
    parser.add_argument('--auth-require-tls', action='store_true')
    args = parser.parse_args()

    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)

    params = {'tls_context': tls, 'require_starttls': False}
    if args.user:
        with open(args.password_file, encoding='utf-8') as f:
            password = f.read().strip('\r\n')
        expected = (args.user.encode(), password.encode())

        def check(server, session, envelope, mechanism, auth_data):
            ok = (auth_data.login, auth_data.password) == expected
            return AuthResult(success=ok, handled=False)

        params.update(authenticator=check, auth_required=False,
                      auth_require_tls=args.auth_require_tls)

    controller = Controller(Mailbox(args.mailbox), hostname='127.0.0.1', port=args.port,
                            server_hostname='quorvantis-test', **params)
    controller.start()
    print('ready', flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    controller.stop()
    return 0


if __name__ == '__main__':
    sys.exit(main())
