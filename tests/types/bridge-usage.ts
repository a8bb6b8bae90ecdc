// A page of a current browser, through npvistrel.js: must compile in strict
// mode against types/npvistrel-bridge.d.ts.
async function counterSession(): Promise<void> {
  const plugin = await NpVistrel.connect({ video: "vistrel", port: NpVistrel.defaultPort, maxFrameAge: 200 });
  const way: "extension" | "socket" = plugin.way;
  const socketOnly = await NpVistrel.connect({ way: "socket" });
  console.log(way, socketOnly.way);
  const init: NpVistrel.InitDeviceCode = await plugin.InitDevice();
  // Each result is its method's union of codes: a page switches over them.
  switch (await plugin.CaptureImage("0", "scan1.jpg")) {
    case 0:
      break;
    case -6:
      console.log("this site may not use the camera");
      break;
    case -7:
      console.log("the path was refused");
      break;
    case 1018:
      console.log("the virtual camera's code: the folder does not exist");
      break;
    default:
      console.log("another code of the camera SDK");
  }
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
  await plugin.simulate({ fault: "crash", operation: "Qel_CaptureImage", call: 2 });
  const element = await NpVistrel.attach("vistrel");
  const synchronous: number = element.StartDevice("0");
  console.log(init, version, code, list.Resolution, bar, synchronous);
}
counterSession();
