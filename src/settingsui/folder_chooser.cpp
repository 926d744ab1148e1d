/*
 * A modal folder picker built on a QFileSystemModel tree that lists directories and drives only.
 * Moving the current tree item updates the path label, and Apply checks the path length before
 * storing it in selected_path_ and accepting. Callers may set the tree's top with SetBaseFolder
 * and preselect a folder with SetSelectedFolder before showing it, then read Applied() and
 * SelectedPath() once it closes. Each show clears the previous result, so one dialog object can be
 * shown again.
 */
#include "settingsui/folder_chooser.h"

#include "uikit/message_box.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TfrmGetDirectoryPath::TfrmGetDirectoryPath(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmGetDirectoryPath"));
  setWindowTitle(QStringLiteral("폴더 경로 설정"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  QFont font;
  font.setFamilies({QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"), QStringLiteral("NanumGothic")});
  font.setPixelSize(12);
  setFont(font);
  setFixedSize(509, 335);

  auto* label = new QLabel(QStringLiteral("폴더를 선택해 주세요"), this);
  label->setObjectName(QStringLiteral("Label1"));

  model_ = new QFileSystemModel(this);
  // Only directories and drives pass the filter, and "." and ".." are left out, so the tree can
  // never offer a file.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // setRootPath makes the model start loading from "/"; the view's root index below then makes
  // that folder's children the top level of the tree.
  model_->setRootPath(QStringLiteral("/"));
  stTree_ = new QTreeView(this);
  stTree_->setObjectName(QStringLiteral("stTree"));
  stTree_->setAccessibleName(label->text());
  stTree_->setModel(model_);
  // QFileSystemModel also has size, type and date columns; hiding every column after 0 leaves only
  // the names.
  for (int column = 1; column < model_->columnCount(); ++column) stTree_->hideColumn(column);
  stTree_->header()->hide();
  stTree_->setRootIndex(model_->index(QStringLiteral("/")));
  // Every change of the current item, by mouse or keyboard, refreshes the path label.
  connect(stTree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { stTreeChange(); });

  labPath_ = new QLabel(QStringLiteral("경로:"), this);
  labPath_->setObjectName(QStringLiteral("labPath"));
  labPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  bcmdApply_ = new QPushButton(QStringLiteral("적용"), this);
  bcmdApply_->setObjectName(QStringLiteral("bcmdApply"));
  bcmdCancel_ = new QPushButton(QStringLiteral("취소"), this);
  bcmdCancel_->setObjectName(QStringLiteral("bcmdCancel"));
  connect(bcmdApply_, &QPushButton::clicked, this, &TfrmGetDirectoryPath::bcmdApplyClick);
  connect(bcmdCancel_, &QPushButton::clicked, this, &TfrmGetDirectoryPath::bcmdCancelClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(bcmdApply_);
  buttons->addWidget(bcmdCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(stTree_, 1);
  layout->addWidget(labPath_);
  layout->addLayout(buttons);
}

// The model's root path and the view's root index are both moved, so the model loads the new top
// and the tree shows it.
void TfrmGetDirectoryPath::SetBaseFolder(const QString& folder) {
  model_->setRootPath(folder);
  stTree_->setRootIndex(model_->index(folder));
}

void TfrmGetDirectoryPath::SetSelectedFolder(const QString& folder) {
  // absolutePath resolves a relative folder against the process's current directory; a folder the
  // model has no index for, such as one that does not exist, leaves the selection as it was.
  const QModelIndex index = model_->index(QDir(folder).absolutePath());
  if (!index.isValid()) return;
  stTree_->setCurrentIndex(index);
  stTree_->scrollTo(index);
}

QString TfrmGetDirectoryPath::CurrentTreePath() const {
  const QModelIndex index = stTree_->currentIndex();
  return index.isValid() ? model_->filePath(index) : QString();
}

// Clearing the result on every show means a dialog shown a second time never reports the previous
// run's folder if the user then cancels.
void TfrmGetDirectoryPath::showEvent(QShowEvent* event) {
  applied_ = false;
  selected_path_.clear();
  QDialog::showEvent(event);
}

void TfrmGetDirectoryPath::stTreeChange() { labPath_->setText(CurrentTreePath()); }

void TfrmGetDirectoryPath::bcmdApplyClick() {
  const QString path = CurrentTreePath();
  // The limit counts QString characters (UTF-16 units); a longer path shows a warning and the
  // dialog stays open with nothing applied.
  if (path.size() > kMaxPathLength) {
    // A cut path would name another folder; ask for a shorter one instead.
    message_box::Warn(this, QStringLiteral("확인"),
                      QStringLiteral("경로가 너무 깁니다. %1자 이하의 폴더를 선택해 주세요.").arg(kMaxPathLength));
    return;
  }
  // With no current item the path is empty, passes the length check and is still applied, so
  // callers get Applied() true with an empty SelectedPath().
  selected_path_ = path;
  applied_ = true;
  accept();
}

// Cancel leaves applied_ false, as showEvent set it.
void TfrmGetDirectoryPath::bcmdCancelClick() { reject(); }
