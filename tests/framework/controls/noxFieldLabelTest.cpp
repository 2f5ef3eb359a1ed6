// The name a message gives an input field: the label the user sees for it, found by buddy, by name or
// by its place in the layout, without mnemonic and colon.

#include "framework/controls/noxFieldLabel.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks FieldLabel against small windows, each built to leave one way of finding the label. A
// case's Build function fills an empty window and returns the input field; the test passes that
// field and the base name to FieldLabel and compares the result. The window belongs to the test
// and deletes the widgets at its end.
struct TFieldLabelCase
{
  // Becomes part of the test's name, so it must be unique and consist of letters and digits.
  const char* Name;
  // builds the window and returns the field
  std::function<QLineEdit*(QWidget&)> Build;
  const char* BaseName;
  // The text without mnemonic and colon, or empty if no label belongs to the field.
  const char* Expected;
};

QLabel* Label(QWidget& window, const char* text)
{
  // The window is the parent even when the label enters no layout, so it can still be found among
  // the window's children and is deleted with it.
  return new QLabel(QString::fromUtf8(text), &window);
}

class TFieldLabelTest : public ::testing::TestWithParam<TFieldLabelCase>
{};

TEST_P(TFieldLabelTest, NamesTheFieldAsTheUserSeesIt)
{
  QWidget window;
  const QLineEdit* field = GetParam().Build(window);
  EXPECT_EQ(FieldLabel(field, QString::fromLatin1(GetParam().BaseName)), QString::fromUtf8(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TFieldLabelTest,
    ::testing::Values(TFieldLabelCase{"Buddy",
                                      [](QWidget& w) {
                                        auto* layout = new QVBoxLayout(&w);
                                        auto* field = new QLineEdit(&w);
                                        auto* label = Label(w, "&Lizenz bis:");
                                        label->setBuddy(field);
                                        // The field comes before its label here, so the place in
                                        // the layout can't supply the name and only the buddy can.
                                        layout->addWidget(field);
                                        layout->addWidget(label);
                                        return field;
                                      },
                                      "", "Lizenz bis"},
                      TFieldLabelCase{"NamedLikeTheField",
                                      [](QWidget& w) {
                                        // Neither widget is in a layout, which leaves the object
                                        // name: the base name "OrtID" followed by "Label".
                                        Label(w, "Ort:")->setObjectName(QStringLiteral("OrtIDLabel"));
                                        return new QLineEdit(&w);
                                      },
                                      "OrtID", "Ort"},
                      TFieldLabelCase{"FormRow",
                                      [](QWidget& w) {
                                        auto* layout = new QFormLayout(&w);
                                        auto* field = new QLineEdit(&w);
                                        // The row above has a label too; taking the first one in
                                        // the form would give "Termin von" instead of
                                        // "Verleihort".
                                        layout->addRow(QStringLiteral("Termin von:"), new QLineEdit(&w));
                                        layout->addRow(QStringLiteral("Verleihort:"), field);
                                        return field;
                                      },
                                      "VOrtID", "Verleihort"},
                      TFieldLabelCase{"GridCellToTheLeftInANestedLayout",
                                      [](QWidget& w) {
                                        auto* outer = new QVBoxLayout(&w);
                                        auto* grid = new QGridLayout;
                                        // The grid isn't the window's own layout but sits inside
                                        // it, so the search has to descend into nested layouts to
                                        // find the field.
                                        outer->addLayout(grid);
                                        auto* field = new QLineEdit(&w);
                                        grid->addWidget(Label(w, "Straße:"), 0, 0);
                                        grid->addWidget(new QLineEdit(&w), 0, 1);
                                        // The field is in row 1, column 1, so the label in row 1,
                                        // column 0 counts and "Straße:" in the row above doesn't.
                                        grid->addWidget(Label(w, "PLZ:"), 1, 0);
                                        grid->addWidget(field, 1, 1);
                                        return field;
                                      },
                                      "", "PLZ"},
                      TFieldLabelCase{"BoxItemBefore",
                                      [](QWidget& w) {
                                        auto* layout = new QHBoxLayout(&w);
                                        auto* field = new QLineEdit(&w);
                                        layout->addWidget(Label(w, "Bis:"));
                                        layout->addWidget(field);
                                        return field;
                                      },
                                      "", "Bis"},
                      TFieldLabelCase{"NoLabelBeside",
                                      [](QWidget& w) {
                                        auto* grid = new QGridLayout(&w);
                                        auto* field = new QLineEdit(&w);
                                        grid->addWidget(field, 0, 0);
                                        // A label to the right of the field isn't its name. With
                                        // no buddy and no label named after "Notiz" either, the
                                        // result is empty and the base name isn't used in its
                                        // place.
                                        grid->addWidget(Label(w, "Hinweis"), 0, 1);
                                        return field;
                                      },
                                      "Notiz", ""}),
    [](const ::testing::TestParamInfo<TFieldLabelCase>& param) { return std::string(param.param.Name); });

} // namespace
