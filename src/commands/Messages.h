#pragma once

#include "common/Window.h"

#include <QString>

// Every text the scan commands show. The title of their refusals is kTitleOops (common/Window.h),
// shared with the result commands below them.
namespace vantorix::messages {

// Refusals: a path left empty. The search needs both paths, the folder-only scans the folder.
inline const QString kFillPictureAndFolder =
    QStringLiteral("用此功能，【图片】以及【文件夹】的路径请完整填写");
inline const QString kFillFolder = QStringLiteral("用此功能，【文件夹】的路径请完整填写");

// Refusals of the sought picture; %1 the reason, %2 or the only %1 the path as typed.
inline const QString kPictureUnreadable = QStringLiteral("【所寻图片】无法读取（%1）：%2");
inline const QString kPictureMissing = QStringLiteral("【所寻图片】不存在：%1");
inline const QString kPictureIsFolder = QStringLiteral("【所寻图片】是一个文件夹，不是图片：%1");
inline const QString kPictureUnsupported =
    QStringLiteral("【所寻图片】格式不支持，可能是后缀名与实际格式不符导致的无法处理！");
inline const QString kPictureUndecodable = QStringLiteral("【所寻图片】无法解码，文件可能已损坏或不完整：%1");

// Refusals of the search folder; %1 the reason, %2 or the only %1 the path as typed.
inline const QString kFolderUnlistable = QStringLiteral("【文件夹】无法打开（%1）：%2");
inline const QString kFolderMissing = QStringLiteral("【文件夹】不存在：%1");
inline const QString kFolderNotFolder = QStringLiteral("【文件夹】不是文件夹，而是一个文件：%1");

inline const QString kBadThreshold = QStringLiteral("【相似程度】请填写整数（0到100）");

// The status label while a scan runs and after it.
inline const QString kWorking = QStringLiteral("正在处理……");
inline const QString kStoppedPrefix = QStringLiteral("已停止，");
inline const QString kElapsedPrefix = QStringLiteral("耗时");
inline const QString kElapsedSuffix = QStringLiteral("秒");

// The title of the box that lists the pictures a search could not read.
inline const QString kErrorListTitle = QStringLiteral("有些后缀名与实际格式不符的无法处理的图片");

} // namespace vantorix::messages
