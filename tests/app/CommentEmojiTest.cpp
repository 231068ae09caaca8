#include "WindowFixture.h"
#include "app/ReportList.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

using korvex::test::Utf8;

// Emoji of comments are drawn from a font that has them, not as the empty box of a missing glyph.
// These are emoji that the common text fonts lack, so only a colour-emoji font can draw them.
TEST(CommentEmojiTest, AnEmojiInACommentHasAGlyph)
{
    korvex::app::ReportList list({{"内容", 150, Qt::AlignLeft}});
    const int row = list.InsertRow();
    list.SetCell(row, 0, Utf8("太好看了👍🔥🎉"));

    QTextLayout layout(list.Cell(row, 0), list.font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun& run : runs) {
        for (const quint32 glyph : run.glyphIndexes())
            EXPECT_NE(glyph, 0u) << "no glyph in " << run.rawFont().familyName().toStdString();
    }
}
