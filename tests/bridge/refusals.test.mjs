// What the bridge refuses, over raw HTTP and WebSocket handshakes from node
// (so that any Origin and Host can be sent) and from Chromium: an unlisted
// origin, a rebinding Host, no Origin, CORS only for allowed origins, one
// log line per refused origin, and a second bridge on the same port; and
// what Chromium's own rule for the loopback interface keeps from the bridge,
// as the page script tells it.
import assert from "node:assert/strict";
import http from "node:http";
import { after, before, describe, test } from "node:test";
import * as h from "./harness.mjs";

// A free port, not a fixed one: a fixed port in the system's ephemeral range
// may be another test's at the moment (a doctor test's bridge on a free port).
const port = Number(process.env.BRIDGE_REFUSALS_PORT ?? 0) || await h.freePort();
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
    // A local program (the check-up) may read the status; nothing else.
    { what: "no Origin", headers: {}, status: 200, upgrade: 403, call: 403, cors: undefined },
    { what: "a rebinding Host", headers: { Origin: allowed, Host: `evil.example:${port}` }, status: 403, upgrade: 403 },
    { what: "the loopback address at another port", headers: { Origin: allowed, Host: "127.0.0.1:80" }, status: 403, upgrade: 403 },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const plain = await request({ headers: c.headers });
      assert.equal(plain.status, c.status, plain.body);
      // CORS headers only for an allowed origin.
      assert.equal(plain.headers["access-control-allow-origin"], "cors" in c ? c.cors : c.status === 200 ? allowed : undefined);
      if (c.call) {
        const sync = await request({ path: "/v1/call", method: "POST", headers: c.headers, body: '{"type":"hello","versions":[1]}' });
        assert.equal(sync.status, c.call, sync.body);
      }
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
  test("a page of an unlisted origin gets a clear error, in both modes of the example page", async () => {
    h.buildExamplePage();
    const pages = await h.servePages();
    const browser = await h.launchBrowser({ hostRules: "MAP counter.unlisted.example 127.0.0.1" });
    const site = `http://counter.unlisted.example:${pages.port}/examples/page`;
    try {
      const page = await browser.newPage();
      await page.goto(`${site}/bridge.html?npvistrel-port=${port}`);
      const text = await h.waitForOutput(page, (t) => t.includes("error "));
      assert.match(text, /error refused: .*http:\/\/counter\.unlisted\.example:\d+.*AllowedOrigins/);
      // The compatibility mode: the element's methods throw the refusal,
      // which the page shows rather than asking for the plug-in's DLL.
      const legacy = await browser.newPage();
      await legacy.goto(`${site}/index.html?npvistrel-port=${port}`);
      const said = await h.waitForOutput(legacy, (t) => t.includes("does not serve this page"));
      assert.match(said, /The npVistrel bridge does not serve this page: refused: .*counter\.unlisted\.example.*AllowedOrigins/);
      assert.doesNotMatch(said, /npVistrel\.dll installed/);
    } finally {
      await browser.close();
      await pages.close();
    }
  });
});

describe("the browser's rule for the loopback interface", () => {
  // The page server is on 127.0.0.1, under a name; --ip-address-space-overrides
  // makes Chromium take it as being on the public or the local network. The
  // bridge refuses the name's origin (it is in no AllowedOrigins), so a page
  // that the browser lets through hears "refused".
  const name = "counter.lna.example";
  async function openPage({ tls = false, space, grant = false, file }) {
    const pages = await h.servePages({ tls: tls ? { name } : undefined });
    const extraArgs = [];
    if (space) extraArgs.push(`--ip-address-space-overrides=127.0.0.1:${pages.port}=${space}`);
    if (tls) extraArgs.push("--ignore-certificate-errors");
    const browser = await h.launchBrowser({ hostRules: `MAP ${name} 127.0.0.1`, extraArgs });
    const context = await browser.newContext({ ignoreHTTPSErrors: tls });
    const origin = `${tls ? "https" : "http"}://${name}:${pages.port}`;
    if (grant) await context.grantPermissions(["local-network-access"], { origin });
    const page = await context.newPage();
    return { page, url: (query) => `${origin}/tests/bridge/pages/${file}?${query}`,
             close: async () => { await browser.close(); await pages.close(); } };
  }

  const cases = [
    { what: "a plain-http page of the public network", space: "public", bridge: true,
      code: "blocked", message: /plain http from the public network.*Serve the page over https/ },
    { what: "a plain-http page of the public network, no bridge on the port", space: "public", bridge: false,
      code: "blocked", message: /Serve the page over https/ },
    { what: "an https page of the public network that the browser did not allow", tls: true, space: "public",
      bridge: true, code: "blocked", message: /has not allowed https:\/\/counter\.lna\.example.*LocalNetworkAccessAllowedForUrls/ },
    { what: "an https page of the public network that the user allowed", tls: true, space: "public", grant: true,
      bridge: true, code: "refused", message: /AllowedOrigins/ },
    // The browser asks before it tries the port: whether the bridge runs does not matter.
    { what: "an https page of the public network that the browser did not allow, no bridge on the port",
      tls: true, space: "public", bridge: false, code: "blocked", message: /LocalNetworkAccessAllowedForUrls/ },
    { what: "an https page of the public network that the user allowed, no bridge on the port", tls: true,
      space: "public", grant: true, bridge: false, code: "not-running", message: /Start npvistrel-bridge\.exe/ },
    { what: "a plain-http page of the local network", space: "local", bridge: true,
      code: "refused", message: /AllowedOrigins/ },
    { what: "a plain-http page of the local network, no bridge on the port", space: "local", bridge: false,
      code: "not-running", message: /Start npvistrel-bridge\.exe/ },
    // Its permission reads "denied", as a plain-http page's does anywhere.
    { what: "a plain-http page of this PC under a name, no bridge on the port", bridge: false,
      code: "not-running", message: /Start npvistrel-bridge\.exe/ },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const opened = await openPage({ ...c, file: "promise.html" });
      try {
        const target = c.bridge ? port : await h.freePort();
        await opened.page.goto(opened.url(""));
        const error = await opened.page.evaluate((p) => NpVistrel.connect({ port: p }).then(
          () => null, (e) => ({ code: e.code, message: e.message })), target);
        assert.equal(error?.code, c.code, error?.message);
        assert.match(error.message, c.message);
      } finally {
        await opened.close();
      }
    });
  }

  test("a page of the compatibility mode hears the block, also from the element's methods", async () => {
    const opened = await openPage({ space: "public", file: "legacy.html" });
    try {
      const complaint = opened.page.waitForEvent("console", (m) => m.type() === "error" && /npVistrel/.test(m.text()));
      await opened.page.goto(opened.url(`npvistrel-port=${port}`));
      assert.match((await complaint).text(), /npVistrel bridge cannot be reached: .*plain http/);
      const thrown = await opened.page.evaluate(() => {
        try { document.getElementById("vistrel").GetVersion(); return null; } catch (e) { return e.code; }
      });
      assert.equal(thrown, "blocked");
    } finally {
      await opened.close();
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
