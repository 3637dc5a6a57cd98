#pragma once

#include <QObject>

// Lets a field take a file dragged from a file manager: the field's text becomes the file's
// local path (the first file, when several are dropped). Anything else dropped is refused.
class FileDrop : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
