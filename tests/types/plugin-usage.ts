// A page's handling of the plug-in's codes against types/npvistrel.d.ts:
// must compile in strict mode. Each method gives its own union of codes; a
// union closed to the SDK (InitDevice's) is switched over exhaustively, one
// open to it takes any other code of the SDK too.
declare const plugin: NpVistrel.PluginElement;

function initText(code: NpVistrel.InitDeviceCode): string {
  switch (code) {
    case 0:
      return "ready";
    case -5:
      return "ready; the operation log is stopped";
    case -6:
      return "this site may not use the camera";
    case 100:
      return "the camera did not initialise";
  }
}

function captureText(code: NpVistrel.FileCommandCode): string {
  switch (code) {
    case 0:
      return "captured";
    case -4:
      return "the device index is not a text of digits";
    case -6:
      return "this site may not use the camera";
    case -7:
      return "the path was refused";
    case 1018:
      return "the folder does not exist (the virtual camera's code)";
    default:
      return "the camera SDK's code " + code;
  }
}

const init = plugin.InitDevice();
if (init === -6) console.log(initText(init));
console.log(captureText(plugin.CaptureImage("0", "scan1.jpg")));
// Open unions take any SDK number, and are numbers themselves.
const count: number = plugin.GetDeviceCount();
const similarity = plugin.FaceVertify("a.jpg", "b.jpg");
if (similarity === -1 || similarity === -7 || similarity > 90) console.log(similarity);
const kept: NpVistrel.Code[] = [init, plugin.StartDevice("0"), plugin.MatchFinger("a.dat", "b.dat")];
if (plugin.InitFingerRecognizer() === 1029) console.log("the reader is not open");
console.log(count, kept.length);
