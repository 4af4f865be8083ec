#pragma once
// The control-table grid: merged value cells, the edit gate, one editor per value kind.
#include <QStyledItemDelegate>
#include <QTableView>

#include <utility>

namespace tarvik {

class TForm1;

class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TGridDelegate(TForm1& form, QObject* parent)
        : QStyledItemDelegate(parent), form_(form) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QWidget* OpenEditor() const { return editor_; }
    void EditorClosed(QWidget* editor);

private:
    TForm1& form_;
    mutable QWidget* editor_ = nullptr;
    mutable bool committed_ = false;
};

class TGridView : public QTableView {
    Q_OBJECT
public:
    explicit TGridView(TForm1& form, QWidget* parent = nullptr);
    void ApplyLayout();
    void EndEditorWithoutCommit();
    using QTableView::edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void reportWindow();
    QModelIndex valueCellOf(const QModelIndex& index) const;

    TForm1& form_;
    TGridDelegate* delegate_;
    // The device whose table is laid out (target ID, model number): another one starts at the top.
    std::pair<int, int> shownDevice_{-1, -1};
};

} // namespace tarvik
