/*
 * Builds the single device notice from the engine's report. An engine that is not running yields
 * only the failure sentence; otherwise there are sentences for test devices or a missing camera or
 * microphone, and for a missing speaker, joined by spaces.
 */
#include "app/device_notice.h"

#include <QStringList>

namespace orv::app {

QString DeviceNoticeText(const av::DeviceReport& report) {
  if (!report.running) {
    QString text = QStringLiteral("音视频组件无法启动，您看不到也听不到房间里的其他人，别人也看不到、听不到您。");
    // The reason is added only when one is given, HTML-escaped so that characters in it cannot act
    // as markup.
    if (!report.failure.empty())
      text += QStringLiteral("（原因：%1）").arg(QString::fromStdString(report.failure).toHtmlEscaped());
    return text;
  }
  QStringList lines;
  // With test devices the missing-device sentence is skipped, because they stand in for camera and
  // microphone.
  if (report.testDevices) {
    lines << QStringLiteral("正在使用测试画面和测试音代替摄像头和麦克风。");
  } else if (!report.camera || !report.microphone) {
    // Example: with the camera present and the microphone missing, both the device name and the
    // effect take the microphone-only wording.
    const QString missing = !report.camera && !report.microphone ? QStringLiteral("摄像头和麦克风")
                            : !report.camera                     ? QStringLiteral("摄像头")
                                                                 : QStringLiteral("麦克风");
    const QString effect = !report.camera && !report.microphone ? QStringLiteral("别人看不到也听不到您")
                           : !report.camera                     ? QStringLiteral("别人看不到您的画面")
                                                                : QStringLiteral("别人听不到您的声音");
    lines << QStringLiteral(
                 "本机没有找到%1：%2，您仍然可以看到、听到其他人。"
                 "要用测试画面和测试音代替，请以 --test-devices 启动，"
                 "或在设置文件中写入 TestDevices=true。")
                 .arg(missing, effect);
  }
  // The speaker check is independent: with test devices and no speaker both sentences appear. With
  // nothing missing the list is empty and the result is an empty string.
  if (!report.speaker) lines << QStringLiteral("本机没有找到声音输出设备，您听不到其他人的声音。");
  return lines.join(QLatin1Char(' '));
}

}  // namespace orv::app
