// The demo's browser part: npvistrel-bridge under Wine with the virtual
// camera, and the plug-in's own example page (examples/page/index.html,
// unchanged) in headless Chromium through it. It runs a counter session
// (start, capture, the card, Base64, device details, a device button that
// captures once more, stop), prints what the page shows, and leaves a
// screenshot of the page with the live picture as browser-page.png in the
// output folder, the camera's files in its browser/ folder.
//   node scripts/browser-demo.mjs OUTPUT_DIR
import fs from "node:fs";
import path from "node:path";
import * as h from "../tests/bridge/harness.mjs";

const out = path.resolve(process.argv[2] ?? path.join(h.root, "out", "demo"));
const files = path.join(out, "browser");
fs.mkdirSync(files, { recursive: true });
const port = Number(process.env.NPVISTREL_DEMO_PORT ?? 47815);

h.buildExamplePage();
const bridge = h.startBridge(port, { locale: "zh_CN.UTF-8" });
const pages = await h.servePages();
const browser = await h.launchBrowser();
let failed = false;
try {
  await bridge.ready;
  console.log(bridge.output().trim());
  const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
  const url = `${pages.origin}/examples/page/index.html?npvistrel-port=${port}` +
              `&folder=${encodeURIComponent(h.windowsPath(files))}`;
  console.log(`Chromium opens ${url}`);
  await page.goto(url);
  await h.waitForOutput(page, (t) => t.includes("SetDevicePara"));
  for (const id of ["capture", "idcard", "base64", "details"]) await page.click("#" + id);
  // The counter's clerk presses the camera's button: the page captures.
  await page.evaluate(() => document.getElementById("vistrel").npvistrel.send({ type: "simulate", button: 1 }));
  await h.waitForOutput(page, (t) => t.includes("Device button 1"));
  await page.waitForFunction(() => {
    const img = document.querySelector("#vistrel img");
    return img && img.complete && img.naturalWidth > 0;
  });
  await page.screenshot({ path: path.join(out, "browser-page.png") });
  await page.click("#stop");
  const text = await h.waitForOutput(page, (t) => t.includes("ReleaseDevice done"));
  console.log("The page shows:");
  for (const line of text.split("\n")) if (line) console.log("  " + line);
  console.log(`Screenshot of the page with the live picture: ${path.join(out, "browser-page.png")}`);
} catch (e) {
  failed = true;
  console.error(`browser demo: ${e.message}`);
} finally {
  await browser.close();
  await pages.close();
  await bridge.stop();
}
process.exit(failed ? 1 : 0);
