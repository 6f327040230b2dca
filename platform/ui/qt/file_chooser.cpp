// The file chooser: Qt's own dialog (it also works off screen and without a desktop portal).
#include <QFileDialog>

#include "platform/files.h"
#include "ui/qt/front_end_impl.h"
#include "ui/qt/text.h"

namespace platform::ui {

std::optional<std::string> QtFrontEnd::choose_file(const FileRequest& request) {
    // The machine's paths on one side, the host's on the other.
    QFileDialog chooser(impl_->main_window(), qt::to_qt(request.title),
                        QString::fromStdString(files::host_path(request.initial).string()),
                        qt::to_qt(request.filter));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    chooser.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    return files::system_path(qt::from_qt(chooser.selectedFiles().front()));
}

}  // namespace platform::ui
