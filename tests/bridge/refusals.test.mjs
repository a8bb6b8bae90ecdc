// What the bridge refuses, over raw HTTP and WebSocket handshakes from node
// (so that any Origin and Host can be sent) and from Chromium: an unlisted
// origin, a rebinding Host, no Origin, CORS only for allowed origins, one
// log line per refused origin, and a second bridge on the same port.
import assert from "node:assert/strict";
import http from "node:http";
import { after, before, describe, test } from "node:test";
import * as h from "./harness.mjs";

const port = Number(process.env.BRIDGE_REFUSALS_PORT ?? 47912);
let bridge;

before(async () => {
  bridge = h.startBridge(port);
  await bridge.ready;
});
after(async () => { await bridge?.stop(); });

// One request; resolves with the status, headers and body (or the 101 of a
// WebSocket upgrade).
function request({ path = "/v1/status", method = "GET", headers = {}, upgrade = false, body }) {
  return new Promise((resolve, reject) => {
    const all = { ...headers };
    if (upgrade) Object.assign(all, { Connection: "Upgrade", Upgrade: "websocket",
      "Sec-WebSocket-Version": "13", "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==" });
    const req = http.request({ host: "127.0.0.1", port, path, method, headers: all, setHost: !("Host" in all) });
    req.on("upgrade", (response, socket) => { socket.destroy(); resolve({ status: response.statusCode, headers: response.headers, body: "" }); });
    req.on("response", (response) => {
      let text = "";
      response.on("data", (c) => { text += c; });
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, body: text }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

const allowed = "http://localhost:8080";
const host = `127.0.0.1:${port}`;

describe("every connection and request is checked", () => {
  const cases = [
    { what: "an allowed local origin", headers: { Origin: allowed }, status: 200, upgrade: 101 },
    { what: "localhost as the Host", headers: { Origin: allowed, Host: `localhost:${port}` }, status: 200, upgrade: 101 },
    { what: "an unlisted origin", headers: { Origin: "https://evil.example" }, status: 403, upgrade: 403 },
    { what: "a null origin", headers: { Origin: "null" }, status: 403, upgrade: 403 },
    { what: "no Origin", headers: {}, status: 403, upgrade: 403 },
    { what: "a rebinding Host", headers: { Origin: allowed, Host: `evil.example:${port}` }, status: 403, upgrade: 403 },
    { what: "the loopback address at another port", headers: { Origin: allowed, Host: "127.0.0.1:80" }, status: 403, upgrade: 403 },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const plain = await request({ headers: c.headers });
      assert.equal(plain.status, c.status, plain.body);
      // CORS headers only for an allowed origin.
      assert.equal(plain.headers["access-control-allow-origin"], c.status === 200 ? allowed : undefined);
      const socket = await request({ path: "/v1/socket", headers: c.headers, upgrade: true });
      assert.equal(socket.status, c.upgrade);
    });
  }

  test("a refusal says why and is logged once per origin", async () => {
    const origin = `https://once-${Date.now()}.example`;
    for (let i = 0; i < 5; ++i) {
      const refused = await request({ headers: { Origin: origin } });
      assert.equal(refused.status, 403);
      assert.equal(JSON.parse(refused.body).code, "forbidden");
      assert.match(JSON.parse(refused.body).message, /AllowedOrigins/);
    }
    const lines = h.bridgeLog().filter((l) => l.includes(origin));
    assert.equal(lines.length, 1, lines.join("\n"));
  });

  test("a preflight of an allowed origin is answered for it, also for the private network", async () => {
    const preflight = await request({ path: "/v1/call", method: "OPTIONS", headers: {
      Origin: allowed, "Access-Control-Request-Method": "POST",
      "Access-Control-Request-Headers": "content-type", "Access-Control-Request-Private-Network": "true" } });
    assert.equal(preflight.status, 204);
    assert.equal(preflight.headers["access-control-allow-origin"], allowed);
    assert.equal(preflight.headers["access-control-allow-private-network"], "true");
  });

  test("a synchronous call needs the instance's token", async () => {
    const answer = await request({ path: "/v1/call", method: "POST", headers: { Origin: allowed, Host: host },
      body: JSON.stringify({ type: "call", id: 1, method: "GetVersion", instance: "i1", token: "guessed" }) });
    assert.equal(answer.status, 200);
    const error = JSON.parse(answer.body).answer;
    assert.equal(error.type, "error");
    assert.ok(["no-instance", "forbidden"].includes(error.code), error.code);
  });
});

describe("the page sees the refusal", () => {
  test("a page of an unlisted origin gets a clear error", async () => {
    const pages = await h.servePages();
    const browser = await h.launchBrowser({ hostRules: "MAP counter.unlisted.example 127.0.0.1" });
    try {
      const page = await browser.newPage();
      await page.goto(`http://counter.unlisted.example:${pages.port}/examples/page/bridge.html?npvistrel-port=${port}`);
      const text = await h.waitForOutput(page, (t) => t.includes("error "));
      assert.match(text, /error refused: .*http:\/\/counter\.unlisted\.example:\d+.*AllowedOrigins/);
    } finally {
      await browser.close();
      await pages.close();
    }
  });
});

describe("one bridge per port", () => {
  test("a second copy finds the first and says so", async () => {
    const second = h.startBridge(port);
    second.ready.catch(() => {});
    const code = await second.exited;
    assert.equal(code, 3);
    assert.match(second.output(), new RegExp(`already running on port ${port}`));
    // The first one still serves.
    assert.equal((await request({ headers: { Origin: allowed } })).status, 200);
  });
});
