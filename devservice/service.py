#!/usr/bin/python3
"""The local stand-in of the Velkaro service: the HTTPS API on the API hosts' addresses and a
plain-HTTP control port for tests. See devservice/README.md.

    /usr/bin/python3 devservice/service.py --state-dir DIR [--control-port 8479]
        [--https-addresses 127.0.0.1:443,192.0.2.10:8446] [--reset]
"""

import argparse
import ipaddress
import json
import os
import signal
import ssl
import sys
import threading

from api import Api
from frontends import Service, api_server, control_server
from replycipher import ReplyCipher
from scripting import RequestLog, ScriptBook
from store import open_store

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)

# The API hosts answer here: the two host names resolve to 127.0.0.1 inside the test namespace, and the
# backup host's address is put on the loopback interface there.
DEFAULT_HTTPS_ADDRESSES = "127.0.0.1:443,192.0.2.10:8446"
# Only loopback and the backup host's documentation address are ever bound.
ALLOWED_NETWORKS = [ipaddress.ip_network("127.0.0.0/8"), ipaddress.ip_network("192.0.2.10/32")]


def parse_address(text):
    host, sep, port = text.strip().rpartition(":")
    if not sep:
        raise argparse.ArgumentTypeError(f"{text!r} is not HOST:PORT")
    try:
        address = ipaddress.ip_address(host)
        port_number = int(port)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not IPv4:PORT") from None
    if not any(address in network for network in ALLOWED_NETWORKS):
        raise argparse.ArgumentTypeError(f"{host} is not a loopback address or the backup host's address")
    if not 0 < port_number < 65536:
        raise argparse.ArgumentTypeError(f"{text!r} has no valid port")
    return str(address), port_number


def parse_address_list(text):
    return [parse_address(part) for part in text.split(",") if part.strip()]


def main(argv=None):
    parser = argparse.ArgumentParser(description="Velkaro local service stand-in")
    parser.add_argument("--state-dir", required=True, help="folder of the SQLite state and the ready file")
    parser.add_argument("--control-port", type=int, default=8479, help="plain-HTTP control port on 127.0.0.1")
    parser.add_argument(
        "--https-addresses",
        type=parse_address_list,
        default=parse_address_list(DEFAULT_HTTPS_ADDRESSES),
        help=f"comma-separated IPv4:PORT list for the API (default {DEFAULT_HTTPS_ADDRESSES})",
    )
    parser.add_argument("--reset", action="store_true", help="start from the seeded state")
    parser.add_argument("--keys", default=os.path.join(TOP, "service", "keys", "rsa.json"))
    parser.add_argument("--cert", default=os.path.join(HERE, "certs", "server.pem"))
    parser.add_argument("--cert-key", default=os.path.join(HERE, "certs", "server.key"))
    args = parser.parse_args(argv)
    if not args.https_addresses:
        parser.error("--https-addresses names no address")

    store = open_store(args.state_dir)
    if args.reset:
        store.reset()
    service = Service(store, Api(store), ReplyCipher.from_file(args.keys), ScriptBook(), RequestLog())

    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.minimum_version = ssl.TLSVersion.TLSv1_2
    tls.load_cert_chain(args.cert, args.cert_key)

    servers = []
    try:
        for address in args.https_addresses:
            servers.append(api_server(address, service, tls))
        servers.append(control_server(("127.0.0.1", args.control_port), service))
    except OSError as error:
        print(f"devservice: cannot listen: {error}", file=sys.stderr)
        for server in servers:
            server.server_close()
        return 1

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    threads = [threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True) for s in servers]
    for thread in threads:
        thread.start()

    ready = os.path.join(args.state_dir, "service.ready")
    with open(ready, "w", encoding="utf-8") as f:
        json.dump(
            {
                "pid": os.getpid(),
                "https": [f"{host}:{port}" for host, port in args.https_addresses],
                "control": f"127.0.0.1:{args.control_port}",
            },
            f,
        )
    print(f"devservice: ready, API on {', '.join(f'{h}:{p}' for h, p in args.https_addresses)}, "
          f"control on 127.0.0.1:{args.control_port}", file=sys.stderr, flush=True)

    while not stop.wait(1.0):
        pass
    for server in servers:
        server.shutdown()
        server.server_close()
    store.close()
    try:
        os.remove(ready)
    except FileNotFoundError:
        pass
    print("devservice: stopped", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
