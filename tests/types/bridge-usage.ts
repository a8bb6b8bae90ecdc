// A page of a current browser, through npvistrel.js: must compile in strict
// mode against types/npvistrel-bridge.d.ts.
async function counterSession(): Promise<void> {
  const plugin = await NpVistrel.connect({ video: "vistrel", port: NpVistrel.defaultPort, maxFrameAge: 200 });
  const init: 0 | -5 | 100 = await plugin.InitDevice();
  const version: string = await plugin.GetVersion();
  const code: number = await plugin.StartDevice("0");
  const list = JSON.parse(await plugin.GetResolution("0")) as NpVistrel.ResolutionList;
  const bar: number = await plugin.bar;
  plugin.addEventListener("reconnect", (e) => console.log(e.detail.instanceRecreated, e.detail.instance));
  plugin.addEventListener("frame", (e) => console.log(e.detail.receivedAt - e.detail.drawnAt));
  console.log(plugin.video?.dropped);
  try {
    await plugin.CaptureImage("0", "C:\\scans\\1.jpg");
  } catch (e) {
    const error = e as NpVistrel.BridgeError;
    if (error.code === "not-running" || error.code === "refused" || error.code === "blocked") console.log(error.message);
    if (error.code === "busy") console.log(error.limit);
  }
  const element = await NpVistrel.attach("vistrel");
  const synchronous: number = element.StartDevice("0");
  console.log(init, version, code, list.Resolution, bar, synchronous);
}
counterSession();
