# Two text fields of Qt's own (QLineEdit, through PyQt6), for the checks that type into our fields through an
# input method: the keys a check sends through XTEST reach them through Qt's own input-method support (the
# module QT_IM_MODULE names), as they reach the editor. A window of 300 x 80 at X,Y holding the fields one above
# the other; it says on its output, once:
#     ready ID X1 Y1 X2 Y2   the window is on the screen: its X window id, and the middle of each field on the
#                            screen (where a check clicks)
# and answers a line on its input with a line:
#     text                   "text ", what the first field holds, "|", what the second holds, "|", what the
#                            field with the focus shows as its input method composes (its pre-edit text, as the
#                            last input-method event gave it), "|" and which field has the focus (1, 2; 0 for
#                            none), once Qt has handled every event the X server sent before the question
#     clear                  empties both fields and gives the first the focus: "cleared"
# It ends with its input, its X display, or after ten minutes.
#     python3 qt_line_edits.py X Y
import sys

from PyQt6.QtCore import QEvent, QObject, QSocketNotifier, QTimer
from PyQt6.QtWidgets import QApplication, QLineEdit, QVBoxLayout, QWidget


def say(*words):
    print(*words, flush=True)


app = QApplication(sys.argv[:1])
window = QWidget()
window.setWindowTitle('Qt line edits')
window.setGeometry(int(sys.argv[1]), int(sys.argv[2]), 300, 80)
layout = QVBoxLayout(window)
fields = [QLineEdit(), QLineEdit()]
for field in fields:
    layout.addWidget(field)
composing = {id(field): '' for field in fields}


class Composition(QObject):
    """Keeps what each field was last told it composes (Qt's QInputMethodEvent), as it reaches the field."""

    def eventFilter(self, watched, event):
        if event.type() == QEvent.Type.InputMethod:
            composing[id(watched)] = event.preeditString()
        return False


watch = Composition()
for field in fields:
    field.installEventFilter(watch)


def middle(field):
    point = field.mapToGlobal(field.rect().center())
    return '%d %d' % (point.x(), point.y())


def shown():
    if window.isVisible() and window.windowHandle() and window.windowHandle().isExposed():
        say('ready', int(window.winId()), middle(fields[0]), middle(fields[1]))
    else:
        QTimer.singleShot(20, shown)


def answer():
    line = sys.stdin.readline()
    if not line:
        app.quit()
        return
    question = line.strip()
    if question == 'text':
        # The X server answers a round trip after the events it sent before it, which Qt then handles.
        app.sync()
        app.processEvents()
        focused = app.focusWidget()
        say('text ' + fields[0].text() + '|' + fields[1].text() + '|' +
            (composing.get(id(focused), '') if focused else '') + '|' +
            str(fields.index(focused) + 1 if focused in fields else 0))
    elif question == 'clear':
        for field in fields:
            field.clear()
        fields[0].setFocus()
        say('cleared')
    else:
        say('unknown', question)


notifier = QSocketNotifier(sys.stdin.fileno(), QSocketNotifier.Type.Read)
notifier.activated.connect(answer)
QTimer.singleShot(600000, app.quit)
window.show()
fields[0].setFocus()
QTimer.singleShot(0, shown)
sys.exit(app.exec())
