// Misuses of the plug-in that the declarations must reject. Each line after
// a "@ts-expect-error TSnnnn" directive must fail to compile with that error;
// check-types verifies this with the directives in place (tsc then fails on
// a directive whose line compiles) and with them removed (each line then
// fails with its code and no other line fails).

declare const plugin: NpVistrel.PluginElement;
declare function parseJson<T>(text: NpVistrel.JsonText<T>): T | null;

// Arguments: numbers go to the plug-in as texts of digits.
// @ts-expect-error TS2345 a number where a text of digits is required
plugin.StartDevice(0);
// @ts-expect-error TS2345 a number as a resolution
plugin.SetResolution("0", 1920, "1080");
// @ts-expect-error TS2554 too few arguments (the plug-in would answer -4)
plugin.CaptureImage("0");
// @ts-expect-error TS2554 too many arguments
plugin.InitDevice("0");
// @ts-expect-error TS2551 no such method (the name is case-sensitive)
plugin.startDevice("0");

// Results: a code is a number, a text is a string, some give no value.
// @ts-expect-error TS2322 a code read as text
const codeAsText: string = plugin.StopDevice("0");
// @ts-expect-error TS2322 a text result read as a number
const versionAsNumber: number = plugin.GetVersion();
// @ts-expect-error TS2322 ReleaseDevice gives no value
const releaseCode: number = plugin.ReleaseDevice();
// @ts-expect-error TS2367 InitDevice never returns -4 with the right arguments
const initRefused = plugin.InitDevice() === -4;
switch (plugin.InitDevice()) {
  // @ts-expect-error TS2678 nor -7: it takes no path, and passes on no SDK code
  case -7:
    break;
}
// @ts-expect-error TS2322 an SDK code is no code of InitDevice
const initFromStart: NpVistrel.InitDeviceCode = plugin.StartDevice("0");

// JSON results: each text holds its own kind of JSON.
// @ts-expect-error TS2322 a resolution list is not a barcode list
const resolutionAsBarcodes: NpVistrel.Barcodes | null = parseJson(plugin.GetResolution("0"));
const card = parseJson(plugin.ReadIDCard(""));
// @ts-expect-error TS2339 the form is not known before it is told apart
const address = card !== null ? card.IDCardInfo.address : "";
const details = parseJson(plugin.GetDeviceDetails());
// @ts-expect-error TS2551 the detail keys hold blanks
const deviceType = details !== null ? details.Details.DeviceType : "";
// @ts-expect-error TS2322 an entry of the resolution list is a text such as "640*480"
const firstWidth: number = parseJson(plugin.GetResolution("0"))!.Resolution[0];

// Properties: "bar" only reads, "SetHWND" is not the page's.
// @ts-expect-error TS2540 bar is read-only
plugin.bar = 1;
// @ts-expect-error TS2339 the page cannot set the plug-in's window
plugin.SetHWND = 1;

// Page events: their arguments as the plug-in passes them.
// @ts-expect-error TS2322 the button code is a number
window.CatchButtonMessage = function (code: string) {};
// @ts-expect-error TS2322 the face image's path is a text
window.CatchGetFaceImage = function (path: number) {};
// @ts-expect-error TS2322 the liveness result is 0 or 1
window.CatchLivingRecognizeResult = function (result: 2) {};
// @ts-expect-error TS2322 CatchInitFinishedMessage gets no argument
window.CatchInitFinishedMessage = function (element: HTMLObjectElement) {};
