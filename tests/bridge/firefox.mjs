// Debian's Firefox ESR driven over WebDriver BiDi (playwright-core drives
// Chromium only): started headless on a profile of the test's own, with the
// extension in it and $HOME where its native messaging hosts are looked up.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { openRawSocket } from "./rawsocket.mjs";
import { freePort } from "./harness.mjs";

export const firefoxPath = "/usr/bin/firefox-esr";

// The profile takes the unpacked extension as a proxy file named by its id,
// enabled without asking; Firefox ESR honours the signature preference.
// `prefs`: more preferences, by name.
export function prepareProfile(profile, extensionFolder, extensionId, prefs = {}) {
  fs.mkdirSync(path.join(profile, "extensions"), { recursive: true });
  fs.writeFileSync(path.join(profile, "extensions", extensionId), extensionFolder + "\n");
  fs.writeFileSync(path.join(profile, "user.js"), [
    ["xpinstall.signatures.required", false], ["extensions.autoDisableScopes", 0], ["extensions.enabledScopes", 15],
    ["browser.shell.checkDefaultBrowser", false], ["datareporting.policy.dataSubmissionEnabled", false],
    ["app.update.disabledForTesting", true], ["network.proxy.type", 0], ...Object.entries(prefs),
  ].map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});`).join("\n") + "\n");
}

export async function launchFirefox(profile, { home, env = {} } = {}) {
  const port = await freePort();
  const origin = "http://localhost:8080";
  const child = spawn(firefoxPath, ["--headless", "--no-remote", "--profile", profile,
                                    `--remote-debugging-port=${port}`, `--remote-allow-origins=${origin}`],
                      { env: { ...process.env, HOME: home, MOZ_CRASHREPORTER_DISABLE: "1", ...env },
                        stdio: ["ignore", "ignore", "pipe"] });
  let errors = "";
  child.stderr.on("data", (d) => { errors = (errors + d).slice(-4000); });
  let socket;
  for (const start = Date.now(); !socket; await new Promise((r) => setTimeout(r, 250))) {
    if (child.exitCode !== null) throw new Error(`Firefox ended (${child.exitCode}): ${errors}`);
    if (Date.now() - start > 60000) throw new Error(`Firefox's remote agent never listened: ${errors}`);
    socket = await openRawSocket(port, { origin, host: `127.0.0.1:${port}`, path: "/session" }).catch(() => null);
  }
  let nextId = 1;
  const send = async (method, params) => {
    const id = nextId++;
    socket.send({ id, method, params });
    const answer = (await socket.next((m) => m.json?.id === id, 60000)).json;
    if (answer.type === "error") throw new Error(`${method}: ${answer.error}: ${answer.message}`);
    return answer.result;
  };
  await send("session.new", { capabilities: {} });
  const tree = await send("browsingContext.getTree", {});
  const context = tree.contexts[0].context;
  return {
    send,
    async goto(url) { await send("browsingContext.navigate", { context, url, wait: "complete" }); },
    // The value of an expression (awaited), which must give something JSON can carry.
    async evaluate(expression) {
      const result = await send("script.evaluate", {
        expression: `(async () => JSON.stringify(await (${expression})))()`, target: { context }, awaitPromise: true });
      if (result.type === "exception") throw new Error(`in the page: ${result.exceptionDetails.text}`);
      return JSON.parse(result.result.value);
    },
    async close() {
      await send("browser.close", {}).catch(() => {});
      socket.close();
      if (child.exitCode === null) await new Promise((resolve) => {
        const timer = setTimeout(() => { child.kill("SIGKILL"); resolve(); }, 10000);
        child.once("exit", () => { clearTimeout(timer); resolve(); });
      });
    },
  };
}
