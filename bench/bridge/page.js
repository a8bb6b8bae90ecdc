// The page side of the bridge benchmark (bridge-bench.mjs drives it): what
// a page measures of npvistrel.js and the bridge, and of a bare WebSocket to
// bench_bridge_echo.exe, with the page's own clock.
"use strict";

// A socket to the echo end whose every request awaits the next message.
function openEcho(port) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(`ws://127.0.0.1:${port}/`);
    let waiting = null;
    socket.onmessage = (m) => { const w = waiting; waiting = null; w(m.data); };
    socket.onerror = () => reject(new Error(`nothing answers on 127.0.0.1:${port}`));
    socket.onopen = () => resolve({
      ask(text) {
        return new Promise((done) => { waiting = done; socket.send(text); });
      },
      close() { socket.close(); },
    });
  });
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

// The kinds of call in alternating blocks, so that what else the machine
// does falls on all alike.
async function alternate(blocks, perBlock, ...asks) {
  const times = asks.map(() => []);
  for (let b = 0; b < blocks; ++b) {
    for (const [k, ask] of asks.entries()) {
      for (let i = 0; i < perBlock; ++i) {
        const start = performance.now();
        await ask();
        times[k].push(performance.now() - start);
      }
    }
  }
  return times;
}

// Large results the same way, each from rest: a page that has just taken
// 20 MiB stays busy for a while after (Chromium: 100 to 350 ms), and back to
// back that time would fall on the call after it, of the other kind.
const kSettleMs = 1000;
async function alternateAtRest(rounds, ...asks) {
  const times = asks.map(() => []);
  for (let r = 0; r < rounds; ++r) {
    for (const [k, ask] of asks.entries()) {
      await new Promise((resolve) => setTimeout(resolve, kSettleMs));
      const start = performance.now();
      await ask();
      times[k].push(performance.now() - start);
    }
  }
  return times;
}

window.bench = {
  // GetVersion through the bridge against the same kind of small text
  // message sent to the echo end and back, back by way of the echo end's
  // window thread, and back by way of a second process.
  async roundTrips({ port, echoPort, oneThreadPort, blocks, perBlock, warmUp }) {
    const plugin = await NpVistrel.connect({ port });
    const echo = await openEcho(echoPort);
    const oneThread = await openEcho(oneThreadPort);
    const message = JSON.stringify({ type: "call", method: "GetVersion", args: [], id: 1 });
    await plugin.InitDevice();  // the version is known once the SDK is
    const version = await plugin.GetVersion();
    const asks = [() => plugin.GetVersion(), () => echo.ask(message), () => echo.ask("handover " + message),
                  () => echo.ask("processhop " + message), () => oneThread.ask(message),
                  () => oneThread.ask("inline " + message)];
    await alternate(1, warmUp, ...asks);
    const [bridge, bare, handedOver, processHop, oneThreadBare, oneThreadPosted] =
        await alternate(blocks, perBlock, ...asks);
    await plugin.ReleaseDevice();
    plugin.close();
    echo.close();
    oneThread.close();
    return { version, calls: bridge.length, bridge: median(bridge), bare: median(bare),
             handedOver: median(handedOver), processHop: median(processHop),
             oneThread: median(oneThreadBare), oneThreadPosted: median(oneThreadPosted),
             isolated: self.crossOriginIsolated };
  },

  // GetVersion and a 20 MiB EncodeBase64 through the browser extension
  // against the same through the socket, from the same page.
  async extensionWay({ port, file, length, blocks, perBlock, warmUp, runs }) {
    const extension = await NpVistrel.connect({ port, way: "extension" });
    const socket = await NpVistrel.connect({ port, way: "socket" });
    await extension.InitDevice();
    await socket.InitDevice();
    const versions = [await extension.GetVersion(), await socket.GetVersion()];
    const small = [() => extension.GetVersion(), () => socket.GetVersion()];
    await alternate(1, warmUp, ...small);
    const [throughExtension, throughSocket] = await alternate(blocks, perBlock, ...small);
    const lengths = new Set();
    const encode = (plugin) => async () => {
      const text = await plugin.EncodeBase64(file);
      lengths.add(typeof text === "string" ? text.length : String(text));
    };
    const [bigExtension, bigSocket] = await alternateAtRest(runs + 1, encode(extension), encode(socket));
    const ways = [extension.way, socket.way];
    extension.close();
    socket.close();
    return { versions, ways, calls: throughExtension.length, extension: median(throughExtension),
             socket: median(throughSocket), lengths: [...lengths], runs, bigExtension: median(bigExtension.slice(1)),
             bigSocket: median(bigSocket.slice(1)), length };
  },

  // The compatibility mode's synchronous calls (an element attached, its
  // methods answering at once) against a synchronous request to the echo
  // end's HTTP echo of the same kind: a small call, and a 20 MiB result.
  async compatCalls({ port, echoPort, file, length, blocks, perBlock, warmUp, runs }) {
    const element = document.createElement("div");
    document.body.append(element);
    await NpVistrel.attach(element, { port, width: 320, height: 240 });
    const message = JSON.stringify({ type: "call", method: "GetVersion", args: [], id: 1 });
    const post = (text) => {
      const request = new XMLHttpRequest();
      request.open("POST", `http://127.0.0.1:${echoPort}/echo`, false);
      request.setRequestHeader("Content-Type", "text/plain");
      request.send(text);
      return request.responseText;
    };
    element.InitDevice();
    const version = element.GetVersion();
    if (post(message) !== message) throw new Error("the HTTP echo did not echo");
    const small = [() => element.GetVersion(), () => post(message)];
    await alternate(1, warmUp, ...small);
    const [call, bare] = await alternate(blocks, perBlock, ...small);
    const lengths = new Set();
    const [bigCall, bigBare] = await alternateAtRest(runs + 1, () => {
      const text = element.EncodeBase64(file);
      lengths.add(typeof text === "string" ? text.length : String(text));
    }, () => {
      lengths.add(post(`blob ${length}`).length);
    });
    element.ReleaseDevice();
    element.remove();
    return { version, calls: call.length, call: median(call), bare: median(bare),
             lengths: [...lengths], runs, bigCall: median(bigCall.slice(1)), bigBare: median(bigBare.slice(1)) };
  },

  // EncodeBase64 of `file` through the bridge against the echo end's blob
  // of the same length; the first of each is a warm-up.
  async bigResult({ port, echoPort, file, length, runs }) {
    const plugin = await NpVistrel.connect({ port });
    const echo = await openEcho(echoPort);
    await plugin.InitDevice();
    const lengths = new Set();
    const [bridge, bare] = await alternateAtRest(runs + 1, async () => {
      const text = await plugin.EncodeBase64(file);
      lengths.add(typeof text === "string" ? text.length : String(text));
    }, async () => {
      const text = await echo.ask(`blob ${length}`);
      lengths.add(text.length);
    });
    await plugin.ReleaseDevice();
    plugin.close();
    echo.close();
    return { lengths: [...lengths], runs, bridge: median(bridge.slice(1)), bare: median(bare.slice(1)) };
  },

  // The live video as the page receives it: frames over `seconds` after
  // `settle` seconds, and how long each took from the window's reading
  // (drawnAt, the bridge's wall clock) to its arrival (Date.now()). Every
  // frame counts, however old: the script's bound on a frame's age is off.
  async video({ port, width, height, settle, seconds, way }) {
    const frames = [];
    let measuring = false;
    const plugin = await NpVistrel.connect({ port, video: "vistrel", width, height, maxFrameAge: Infinity, way });
    plugin.addEventListener("frame", (e) => {
      if (measuring) frames.push({ ...e.detail, at: performance.now() });
    });
    await plugin.InitDevice();
    const started = await plugin.StartDevice("0");
    await new Promise((resolve) => setTimeout(resolve, settle * 1000));
    measuring = true;
    const start = performance.now();
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    measuring = false;
    const span = (performance.now() - start) / 1000;
    await plugin.StopDevice();
    await plugin.ReleaseDevice();
    plugin.close();
    const delays = frames.map((f) => f.receivedAt - f.drawnAt);
    const sizes = [...new Set(frames.map((f) => `${f.width}x${f.height}`))];
    const sequences = frames.map((f) => f.sequence);
    return {
      started, sizes, frames: frames.length, span,
      perSecond: frames.length / span,
      skipped: sequences.length > 1 ? sequences[sequences.length - 1] - sequences[0] + 1 - sequences.length : 0,
      delayMedian: delays.length ? median(delays) : NaN,
      delay95: delays.length ? percentile(delays, 0.95) : NaN,
    };
  },
};
