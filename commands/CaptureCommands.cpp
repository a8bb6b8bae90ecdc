/*
 * Describes four commands as constant tables and hands each to RunShapedCommand with the caller's
 * arguments. A table holds the command's name and log texts, its argument count, a bit mask and
 * the SDK call. Stopping a recording goes through StopDeviceAs instead.
 */
#include "commands/CaptureCommands.h"

#include "commands/CommandShape.h"
#include "commands/LifecycleCommands.h"
#include "commands/sdk/QelCameraInterface.h"

namespace {

// Bit i of the mask marks argument i as a number, which the call takes from n[i] and not from
// t[i]: 0x1 is the device alone.
const ShapedCommand kCaptureImage = {
    {L"ScriptablePluginObject::CaptureImage", L"获取图片失败(Error%d)", L"获取图片成功"},
    L"准备对设备 %s获取图片到 %s", 2, 0x1,
    [](const int* n, CommandArguments t) { return Qel_CaptureImage(n[0], t[1]); }};

const ShapedCommand kStartRecordingVideo = {
    {L"ScriptablePluginObject::StartRecordingVideo", L"启动录制视频失败(Error%d)",
     L"启动录制视频成功"},
    L"准备使用设备 %s录制视频到 %s", 2, 0x1,
    [](const int* n, CommandArguments t) { return Qel_StartRecording(n[0], t[1]); }};

// 0x6 is bits 1 and 2: the path stays text, both options are numbers.
const ShapedCommand kMakeMultiPageFile = {
    {L"ScriptablePluginObject::MakeMultiPageFile", L"执行多页文件流程失败(Error%d)",
     L"执行多页文件流程成功"},
    L"准备对 %s执行多页文件流程(%s, %s)", 3, 0x6,
    [](const int* n, CommandArguments t) { return Qel_MakeMultiPageFile(t[0], n[1], n[2]); }};

// 0x8 is bit 3: the mode is n[3], since n goes by argument position.
const ShapedCommand kMerge2Images = {
    {L"ScriptablePluginObject::Merge2Images", L"合并2张图片失败(Error%d)", L"合并2张图片成功"},
    L"准备将 %s和 %s合并到%s, 合并方式为 %s", 4, 0x8,
    [](const int* n, CommandArguments t) { return Qel_Merge2Images(t[0], t[1], t[2], n[3]); }};

}  // namespace

int CaptureImage(CommandState& s, CommandArguments a) { return RunShapedCommand(s, kCaptureImage, a); }
int StartRecordingVideo(CommandState& s, CommandArguments a) {
  return RunShapedCommand(s, kStartRecordingVideo, a);
}
// A recording ends when its device stops.
int StopRecordingVideo(CommandState& s, CommandArguments a) {
  return StopDeviceAs(L"ScriptablePluginObject::StopRecordingVideo", s, a);
}
int MakeMultiPageFile(CommandState& s, CommandArguments a) {
  return RunShapedCommand(s, kMakeMultiPageFile, a);
}
int Merge2Images(CommandState& s, CommandArguments a) { return RunShapedCommand(s, kMerge2Images, a); }
