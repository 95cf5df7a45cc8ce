// SPDX-License-Identifier: MIT
// A throwaway static server for the browser tests: serves one folder on a
// free port of 127.0.0.1, as any static web server would (no special
// headers), until stopped.
import http from 'node:http';
import fs from 'node:fs/promises';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};

// Resolves to { url, close(), bytesServed: Map<path, bytes>, requests:
// [request URL] } once listening. `extra` adds files by path ("/floor.html")
// that are not in the folder.
export function serve(root, { extra = new Map() } = {}) {
  const bytesServed = new Map();
  const requests = [];
  const server = http.createServer(async (request, response) => {
    requests.push(request.url);
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (extra.has(name)) {
      bytesServed.set(name, extra.get(name).length);
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(name)], 'Content-Length': extra.get(name).length });
      response.end(extra.get(name));
      return;
    }
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(path.resolve(root) + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await fs.readFile(file);
      bytesServed.set(name, body.length);
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream',
                                'Content-Length': body.length });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}/`, bytesServed, requests,
                close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }) });
    });
  });
}

// Run alone: node server.mjs FOLDER, prints the address.
if (import.meta.url === `file://${process.argv[1]}`) {
  const { url } = await serve(path.resolve(process.argv[2] ?? '.'));
  console.log(url);
}
