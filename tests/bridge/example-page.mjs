// The example page (examples/page/bridge.html) driven as a counter would
// drive it, whichever way its script reaches the bridge: every method,
// every event and the live picture. `pictures` opens a page to read a
// screenshot's pixels (a browser or a browser context).
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import * as h from "./harness.mjs";
import { pictureFacts } from "./pixels.mjs";

// The live picture shows the camera's scene: a wooden desk with a page.
export async function assertLivePicture(pictures, page, selector) {
  // Frames keep replacing the image's source: its size is read in the same
  // moment as its being loaded, and a screenshot that caught the switch to
  // the next frame is taken again.
  let natural = null;
  let facts = null;
  for (let attempt = 0; attempt < 5; ++attempt) {
    const loaded = await page.waitForFunction((s) => {
      const img = document.querySelector(s);
      return img && img.complete && img.naturalWidth > 0 ? [img.naturalWidth, img.naturalHeight] : null;
    }, selector, { timeout: 30000 });
    natural = await loaded.jsonValue();
    await loaded.dispose();
    facts = await pictureFacts(pictures, await page.locator(selector).screenshot());
    if (facts.colours > 200 && facts.brownShare > 0.2) break;
  }
  assert.deepEqual(natural, [640, 480], "frames of the plug-in window's size");
  assert.ok(facts.colours > 200, `a picture, not a flat area (${facts.colours} colours)`);
  assert.ok(facts.brownShare > 0.2, `the desk's wood fills much of it (${facts.brownShare})`);
}

// Every button of the page against the virtual camera; resolves to the
// way (plugin.way) a connection of the page took.
export async function everyMethodAndEvent({ page, pictures, url, port }) {
  const folder = h.tempFolder("promise");
  await page.goto(url(folder));
  await h.waitForOutput(page, (t) => t.includes("connected"));
  // The codes of the capture the barcode step reads.
  fs.writeFileSync(path.join(folder, "scan1.jpg.codes"), "QR_CODE https://example.cn/a\n");
  await page.click("#all");
  const text = await h.waitForOutput(page, (t) => t.includes("done") || t.includes("error "));
  const lines = text.split("\n");
  const answer = (name) => lines.filter((l) => l.startsWith(name + " ")).map((l) => l.slice(name.length + 1));
  const expected = {
    InitDevice: ["0"], GetVersion: ['"3.0.47.0"'], GetDeviceCount: ["1"], StartDevice: ["0", "0"],
    SetResolution: ["0"], SetDeviceAngle: ["0"], SetCutPageType: ["0"], SetColorMode: ["0"],
    SetImagePara: ["0"], SetDevicePara: ["0"], CaptureImage: ["0", "0"], StartRecordingVideo: ["0"],
    StopRecordingVideo: ["0"], Merge2Images: ["0"], MakeMultiPageFile: ["0"],
    StartLivingRecognize: ["0"], InitFingerRecognizer: ["0"], CaptureFinger: ["0", "0"],
    MatchFinger: ["0"], ReleaseFingerRecognizer: ["undefined"], foo: ["undefined"],
  };
  for (const [method, values] of Object.entries(expected)) assert.deepEqual(answer(method), values, method);
  assert.match(answer("GetResolution")[0], /^\d+ characters$/);
  assert.match(answer("ReadIDCard")[0], /^\d+ characters$/);
  assert.match(answer("EncodeBase64")[0], /^\d+ characters$/);
  assert.match(answer("RecognizeBarcode")[0], /^"\{\\"Barcode\\":\[\{\\"QR_CODE\\":\\"https:\/\/example.cn\/a\\"\}\]\}"$/);
  assert.match(answer("GetDeviceDetails")[0], /^\d+ characters$/);
  assert.ok(Number(answer("FaceVertify")[0]) >= 0, "two captures of one scene compare");
  assert.match(answer("bar")[0], /^\d+$/);
  assert.deepEqual([answer("PluginType")[0], answer("default call")[0]],
                   ["function", "default method return val"]);
  for (const file of ["merged.jpg", "pages.pdf", "counter.avi", "card.jpg", "finger1.dat"])
    assert.ok(fs.existsSync(path.join(folder, file)), `${file} was written`);

  await page.click("#button");
  await page.click("#face");
  const events = await h.waitForOutput(page, (t) =>
    ["CatchInitFinishedMessage", "CatchButtonMessage 3", "CatchGetFaceImage", "CatchLivingRecognizeResult 1"]
      .every((e) => t.includes("event " + e)));
  assert.ok(events.includes(`event CatchGetFaceImage ${h.windowsPath(folder)}\\scan1.jpg`));
  // Events also come as DOM events on the object.
  const domEvent = await page.evaluate(async (p) => {
    const plugin = await NpVistrel.connect({ port: p });
    const way = plugin.way;
    const seen = new Promise((resolve) => plugin.addEventListener("CatchButtonMessage",
      (e) => resolve(e.detail.args)));
    await plugin.InitDevice();
    await plugin.StartDevice("0");
    await plugin.simulate({ button: 7 });
    const args = await seen;
    plugin.close();
    return { args, way };
  }, port);
  assert.deepEqual(domEvent.args, [7]);
  await assertLivePicture(pictures, page, "#vistrel img");
  return domEvent.way;
}
