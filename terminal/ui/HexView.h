#pragma once
// The hex view: a grid of 16 byte cells and a text column on black, received bytes silver, sent
// bytes yellow, the text lime; keys go to the line through the window's logic.
#include <QTableView>

namespace brisel {

class TForm1;

class THexView : public QTableView {
    Q_OBJECT
public:
    THexView(TForm1& form, QWidget* parent = nullptr);
    // UpdateSG: column widths and row height from the screen's font size and rows.
    void UpdateSG(int fontSize, QSize screenSize, int rows);
    QRect SelectedCells() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TForm1& form_;
};

} // namespace brisel
