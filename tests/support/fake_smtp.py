#!/usr/bin/python3
"""A small SMTP server for tests, on a free port of 127.0.0.1 (aiosmtpd).

Usage: fake_smtp.py OUTDIR CONFIG
CONFIG is a JSON file read once at start:
  {"login": "user", "password": "secret",   # AUTH LOGIN/PLAIN accepts only these
   "refuse": ["a@x.ru"],                    # RCPT of these is refused (550)
   "refuse_data": ["b@x.ru"],               # letters to these are refused after DATA (554)
   "delay": 0.0,                            # seconds before each letter is accepted
   "cert": "cert.pem", "key": "key.pem",    # implicit TLS when both are given
   "starttls": false,                       # with cert and key: plain, STARTTLS offered and
                                            # required before the login
   "drop_every": 0,                         # close the connection after every n-th letter
   "hang": "",                              # "rcpt": no answer to RCPT; "data": none to DATA
                                            # (no 354); with "delay", none after the data;
                                            # "quit": none to QUIT
   "drop_after_data": ["a@x.ru"],           # letters to these: kept, then the server hangs up
                                            # without an answer
   "port": 0,                               # the port to listen on; 0: a free one
   "read_rate": 0}                          # bytes a second it reads (a small receive buffer);
                                            # 0: as fast as it can
Logging in is required before MAIL. It prints "PORT <n>" once it listens.
Each accepted letter is written to OUTDIR as <n>.json (sender, recipients,
login, the connection's number, whether it was protected, the message in
base64); the file is written aside and renamed. When a letter's data has
come, before any delay, an empty <n>.begun is written.
"""
import asyncio
import base64
import json
import logging
import os
import socket
import ssl
import sys
import time
import warnings

from aiosmtpd.smtp import SMTP, AuthResult

OUTDIR, CONFIG = sys.argv[1], sys.argv[2]
# Logging in over a plain connection is what the tests want; no warnings about it.
warnings.filterwarnings("ignore")
logging.getLogger("mail.log").setLevel(logging.CRITICAL)
with open(CONFIG, encoding="utf-8") as f:
    config = json.load(f)
counter = [0]
begun = [0]
connections = [0]


def authenticator(server, session, envelope, mechanism, auth_data):
    login = auth_data.login.decode("utf-8", "replace")
    password = auth_data.password.decode("utf-8", "replace")
    ok = login == config.get("login") and password == config.get("password")
    if ok:
        session.our_login = login
    return AuthResult(success=ok, handled=False)


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if config.get("hang") == "rcpt":
            await asyncio.sleep(3600)
        if address in config.get("refuse", []):
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if set(envelope.rcpt_tos) & set(config.get("refuse_data", [])):
            return "554 5.6.0 Message refused"
        begun[0] += 1
        open(os.path.join(OUTDIR, "%06d.begun" % begun[0]), "w").close()
        delay = float(config.get("delay", 0) or 0)
        if delay:
            await asyncio.sleep(delay)
        counter[0] += 1
        if not hasattr(session, "our_number"):
            connections[0] += 1
            session.our_number = connections[0]
            session.our_letters = 0
        session.our_letters += 1
        entry = {"from": envelope.mail_from, "to": envelope.rcpt_tos,
                 "login": getattr(session, "our_login", None),
                 "connection": session.our_number,
                 "tls": session.ssl is not None,
                 "data": base64.b64encode(envelope.original_content or b"").decode()}
        name = os.path.join(OUTDIR, "%06d.json" % counter[0])
        with open(name + ".part", "w", encoding="utf-8") as out:
            json.dump(entry, out)
        os.rename(name + ".part", name)
        if set(envelope.rcpt_tos) & set(config.get("drop_after_data", [])):
            # The letter was taken; the answer never comes.
            server.transport.abort()
            await asyncio.sleep(3600)
        drop = int(config.get("drop_every", 0) or 0)
        if drop and session.our_letters % drop == 0:
            # The reply goes out first; then the server hangs up without a word.
            asyncio.get_running_loop().call_later(0.05, server.transport.close)
        return "250 Message accepted for delivery"


class OurSMTP(SMTP):
    def data_received(self, data):
        super().data_received(data)
        rate = float(config.get("read_rate", 0) or 0)
        if rate:
            # What came is taken at the given rate: nothing more is read meanwhile.
            # (The tests of a slow server talk to it over one connection.)
            time.sleep(len(data) / rate)

    async def smtp_QUIT(self, arg):
        if config.get("hang") == "quit":
            await asyncio.sleep(3600)
        return await super().smtp_QUIT(arg)

    async def smtp_DATA(self, arg):
        if config.get("hang") == "data":
            await asyncio.sleep(3600)
        return await super().smtp_DATA(arg)


async def main():
    context = None
    if config.get("cert") and config.get("key"):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(config["cert"], config["key"])
    starttls = bool(config.get("starttls")) and context is not None
    loop = asyncio.get_running_loop()
    handler = Handler()

    def make():
        if starttls:
            return OurSMTP(handler, hostname="fake.local", authenticator=authenticator,
                           auth_required=True, auth_require_tls=True, decode_data=False,
                           tls_context=context, require_starttls=True)
        return OurSMTP(handler, hostname="fake.local", authenticator=authenticator,
                       auth_required=True, auth_require_tls=False, decode_data=False)

    server = await loop.create_server(make, host="127.0.0.1", port=int(config.get("port", 0) or 0),
                                      ssl=None if starttls else context)
    if config.get("read_rate"):
        # Accepted connections take the listener's small buffer: the sender's bytes wait on its side.
        for sock in server.sockets:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
