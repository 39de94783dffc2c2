/*
 * Builds the help tab's text by appending fixed literal pieces, each ending in a line break, to
 * one QString in display order. The result is plain text and is set into a read-only text area by
 * the window.
 */
#include "HelpText.h"

namespace vantorix {

QString helpText() {
    QString t;
    // Line 1, then lines 2 and 3 as one piece, then one piece per line.
    t += QStringLiteral("\n");
    // This piece joins three literals and carries an inner line break, so it ends two text lines
    // with one append.
    t += QStringLiteral("【作者：Vantorix；大部分识图算法参考公开的感知哈希（差异哈希）与颜色直方图方法】") +
         QStringLiteral(" ") + QStringLiteral("\n帮助：\n");
    t += QStringLiteral("选定要找的图片，选定搜索的路径，单击“go按钮（注意更多功能中的筛选功能）”\n");
    t += QStringLiteral(
        "在“识图的结果”一栏中：【单击展示选定的图片，双击用系统默认软件打开选定的图片，右击打开目录】\n");
    t += QStringLiteral("技巧：（想找特定主色调图片请自行油漆桶+色调识图）(文件筛选不多的话排序就好了) \n");
    t += QStringLiteral("说明：\n");
    t += QStringLiteral("格式不符请自行【格式工厂】处理后来搜，默认支持格式：jpg、png、bmp、gif \n");
    t += QStringLiteral("自己做个工具图个方便，放出来大家一起方便~\n");
    t += QStringLiteral("更新日志：\n");
    t += QStringLiteral("2019.5.21-修复单纯从后缀名判断文件类型导致读取失败进度卡死~\n");
    t += QStringLiteral(
        "2020.5.7-发布32位打包版；计划改进：不再需要额外的图片文件，搜索可暂停和停止，重写以提速~\n");
    return t;
}

} // namespace vantorix
