/*
 * Builds eight rows from one table and edits each segment's source and speed. As the dialog opens,
 * aboutToShow() has the writer read the segment registers, and fillFromImage() then fills the rows
 * and keeps the speed texts in opened_. The two columns are written differently: a source change
 * goes to the writer at once through ComboBoxChange(), while speeds go one at a time from the key
 * handler or together from Button1Click().
 */
#include "modes/view/TForm5.h"

#include "params/view/DesignFontView.h"
#include "params/view/TranslatedTextView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// Row label and y positions; the row's x positions are shared.
struct RowPlace {
    // The three digits at the start of a label are the segment number in binary, X1 first: segment
    // 5 reads 1 0 1.
    const char *label;
    // Three to five pixels below y, which brings the label's text level with the box.
    int labelY;
    int y; // source box and speed field
};
// clang-format off
constexpr std::array<RowPlace, SegmentCount> RowPlaces = {{
    {QT_TRANSLATE_NOOP("TForm5", " 0      0      0   第0 段速:"),  57,  54},
    {QT_TRANSLATE_NOOP("TForm5", " 0      0      1   第1 段速:"),  89,  86},
    {QT_TRANSLATE_NOOP("TForm5", " 0      1      0   第2 段速:"), 122, 119},
    {QT_TRANSLATE_NOOP("TForm5", " 0      1      1   第3 段速:"), 155, 151},
    {QT_TRANSLATE_NOOP("TForm5", " 1      0      0   第4 段速:"), 188, 184},
    {QT_TRANSLATE_NOOP("TForm5", " 1      0      1   第5 段速:"), 221, 216},
    {QT_TRANSLATE_NOOP("TForm5", " 1      1      0   第6 段速:"), 254, 249},
    {QT_TRANSLATE_NOOP("TForm5", " 1      1      1   第7 段速:"), 287, 282},
}};
// clang-format on

QByteArray numbered(const char *stem, int n)
{
    return QByteArray(stem) + QByteArray::number(n);
}

ModeField segmentField(int segment)
{
    return {ModeField::Speed, segmentSpeedRegister(segment)};
}

} // namespace

TForm5::TForm5(ModeWriter &writer, QWidget *parent)
    : ModeDialog(writer, "Form5", "TForm5", QT_TR_NOOP("多段速模式一(译码方式)"), {543, 367},
                 designFont(QStringLiteral("MS Sans Serif"), 11), parent)
{
    Label1 = addLabel("Label1", QStringLiteral("X1   X2   X3"), {30, 20}, {102, 24});
    Label1->setFont(designFont(font().family(), 19));

    for (int n = 0; n < SegmentCount; ++n) {
        const RowPlace &place = RowPlaces[static_cast<std::size_t>(n)];
        Row &row = rows[static_cast<std::size_t>(n)];
        // The temporary name lives until addLabel() returns, so the pointer must not be kept
        // beyond the call.
        row.label = addLabel(numbered("RowLabel", n + 1).constData(), "TForm5", place.label, {30, place.labelY},
                             {140, 13});

        row.ComboBox = new QComboBox(this);
        row.ComboBox->setObjectName(QString::fromLatin1(numbered("ComboBox", n + 1)));
        row.ComboBox->setGeometry(193, place.y, 140, 21);
        row.ComboBox->setEditable(true);
        row.ComboBox->setInsertPolicy(QComboBox::NoInsert);
        // One pixel smaller than the dialog's font: "模拟量输入对应最高等于" is wider than
        // the box's field at 11 pixels in the CJK font and would show scrolled, its
        // start cut off.
        row.ComboBox->setFont(designFont(font().family(), 10));
        setTranslatedItems(row.ComboBox, "TForm5", {QT_TR_NOOP("等于"), QT_TR_NOOP("模拟量输入对应最高等于")},
                           QT_TR_NOOP("保留"));
        // Picking an item and editing the text are the user's changes; the opener's
        // selection raises neither.
        connect(row.ComboBox, &QComboBox::activated, this, [this, n](int item) { ComboBoxChange(n, item); });
        // n is captured by value, as the loop has ended by the time a signal comes.
        connect(row.ComboBox->lineEdit(), &QLineEdit::textEdited, this, [this, n] { ComboBoxChange(n, -1); });

        row.Edit = addField(numbered("Edit", n + 1).constData(), {342, place.y, 80, 21},
                            [this, n](char16_t key) { return EditKeyPress(n, key); });
        row.unit = addLabel(numbered("RpmLabel", n + 1).constData(), QStringLiteral("RPM"), {440, place.labelY});
    }

    addButtons({96, 328, 101, 25}, {270, 328, 105, 25});
}

void TForm5::fillFromImage()
{
    requireSpeedScale(writer_.image());
    // One word holds the sources of all eight segments; segmentSourceItem() takes segment n's item
    // out of it.
    const quint16 sources = writer_.image().word(RegSegmentSource);
    for (int n = 0; n < SegmentCount; ++n) {
        Row &row = rows[static_cast<std::size_t>(n)];
        // Holds back the box's own signals for this pass while the selection is set from the
        // image.
        const QSignalBlocker quiet(row.ComboBox);
        row.ComboBox->setCurrentIndex(segmentSourceItem(sources, n));
        row.Edit->setText(shownSpeed(writer_.image(), segmentSpeedRegister(n)));
        opened_[static_cast<std::size_t>(n)] = row.Edit->text();
    }
}

void TForm5::aboutToShow()
{
    // The rows are filled from the callback, not here, because the image has the segment values
    // only after the read.
    writer_.readSegments([this] { fillFromImage(); });
}

bool TForm5::EditKeyPress(int segment, char16_t key)
{
    // Segment speeds take the signed filter, unlike the single speed fields, which use
    // IntegerKeyFilter.
    return fieldKey(key, SignedKeyFilter, [this, segment] {
        writer_.writeField(segmentField(segment), rows[static_cast<std::size_t>(segment)].Edit->text());
    });
}

void TForm5::ComboBoxChange(int segment, int item)
{
    writer_.writeSegmentSource(segment, item);
}

void TForm5::Button1Click()
{
    // Source boxes are not looked at here, since ComboBoxChange() has already passed their changes
    // on.
    std::vector<std::pair<ModeField, QString>> changed;
    for (int n = 0; n < SegmentCount; ++n) {
        const QString text = rows[static_cast<std::size_t>(n)].Edit->text();
        if (text != opened_[static_cast<std::size_t>(n)])
            changed.emplace_back(segmentField(n), text);
    }
    writer_.writeFields(changed);
}
