#!/usr/bin/python3
"""The tests' own small site on loopback, with servers that fail in each way a game server can.

Started by a test (under Wine, as a Linux program) with a control folder; it writes "<name> <port>" lines to
<control>/ports when all servers listen, appends "<path>\t<Cookie header>" for every request of the site to
<control>/requests, and ends when <control>/stop appears, the control folder goes, or after 15 minutes; its
file <control>/running goes last.

  site     the pages in --pages, by any host name (127.0.0.1 and localhost are two sites); /slow?ms=N answers late
  refuse   a port where nothing listens
  reset    accepts, then resets the connection
  empty    accepts, reads the request, closes without a byte
  headers  sends its headers, part of the body, and closes
  error    answers 500 with a page of its own
  tls      the site over TLS with a self-signed certificate
  late     refuses until <control>/late-up appears, then serves the site
"""
import argparse, http.server, os, socket, socketserver, ssl, struct, sys, threading, time, urllib.parse

args = argparse.ArgumentParser()
args.add_argument('--control', required=True)
args.add_argument('--pages', required=True)
args.add_argument('--cert', required=True)
opts = args.parse_args()
log_lock = threading.Lock()


class Site(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **kw):
        super().__init__(*a, directory=opts.pages, **kw)

    def log_message(self, *a):
        pass

    def do_GET(self):
        with log_lock, open(os.path.join(opts.control, 'requests'), 'a') as f:
            f.write('%s\t%s\n' % (self.path, self.headers.get('Cookie', '')))
        url = urllib.parse.urlparse(self.path)
        if url.path == '/slow':
            ms = int(urllib.parse.parse_qs(url.query).get('ms', ['2000'])[0])
            time.sleep(ms / 1000.0)
            self.path = '/game.html'
        return super().do_GET()

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()


class Threaded(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def listener():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    s.listen(16)
    return s


def raw_server(handle):
    s = listener()

    def run():
        while True:
            conn, _ = s.accept()
            threading.Thread(target=handle, args=(conn,), daemon=True).start()
    threading.Thread(target=run, daemon=True).start()
    return s.getsockname()[1]


def read_request(conn):
    conn.settimeout(5)
    try:
        conn.recv(65536)
    except OSError:
        pass


def reset(conn):
    read_request(conn)
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
    conn.close()


def empty(conn):
    read_request(conn)
    conn.close()


def headers(conn):
    read_request(conn)
    conn.sendall(b'HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 4000\r\n\r\n<html><body>part of')
    time.sleep(0.3)
    conn.close()


def error(conn):
    read_request(conn)
    body = '<html><head><meta charset="utf-8"></head><body>服务器出错了</body></html>'.encode()
    conn.sendall(b'HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html; charset=utf-8\r\n'
                 b'Content-Length: %d\r\nConnection: close\r\n\r\n' % len(body) + body)
    conn.close()


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


ports = {'site': serve(Threaded(('127.0.0.1', 0), Site))}
tls = Threaded(('127.0.0.1', 0), Site)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(opts.cert)
tls.socket = context.wrap_socket(tls.socket, server_side=True)
ports['tls'] = serve(tls)
# A port bound and never listened on refuses connections, and stays ours.
refuse = socket.socket()
refuse.bind(('127.0.0.1', 0))
ports['refuse'] = refuse.getsockname()[1]
for name, handle in (('reset', reset), ('empty', empty), ('headers', headers), ('error', error)):
    ports[name] = raw_server(handle)
late = Threaded(('127.0.0.1', 0), Site, bind_and_activate=False)
late.allow_reuse_address = True
late.server_bind()
ports['late'] = late.server_address[1]
with open(os.path.join(opts.control, 'ports.tmp'), 'w') as f:
    f.writelines('%s %d\n' % kv for kv in ports.items())
os.replace(os.path.join(opts.control, 'ports.tmp'), os.path.join(opts.control, 'ports'))
open(os.path.join(opts.control, 'running'), 'w').close()

started = time.time()
late_up = False
while os.path.isdir(opts.control) and not os.path.exists(os.path.join(opts.control, 'stop')):
    if not late_up and os.path.exists(os.path.join(opts.control, 'late-up')):
        late.server_activate()
        serve(late)
        late_up = True
    if time.time() - started > 900:
        break
    time.sleep(0.1)
try:
    os.remove(os.path.join(opts.control, 'running'))
except OSError:
    pass
sys.exit(0)
