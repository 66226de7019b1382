// The whiteboard's wire form as a board receives it: strokes in segments (300) and whole (305), text
// (304), erase (303), undo (306) and page turns (301), each through the dispatcher and the class's inbox
// to a board over a three-page material, which then paints its page. The input holds up to 16 messages,
// one a line, so that sequences (a stroke and its undo, a turn and a drawing on the new page) are reached.
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/BoardHearing.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/DrawLayer.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QImage>
#include <QList>

#include <memory>

namespace {

constexpr int kMaxMessages = 16;
constexpr int kPages = 3;

struct Board
{
    std::unique_ptr<pelto::test::BoardWindow> window;
    WidgetWhiteBoard *board = nullptr;
    UserList roster;
    // The class's inbox the board hears through, over the dispatcher of the input.
    std::unique_ptr<ClassInbox> inbox;
    QString workDir;
};

Board &board()
{
    static Board state;
    return state;
}

void setUp()
{
    pelto::fuzz::initOnce(true);
    registerProtocolMetaTypes();
    Board &b = board();
    b.workDir = pelto::fuzz::homeDir();
    pelto::test::useRole(b.workDir, true, pelto::test::kOwnUid);
    pelto::test::fillRoster(b.roster);
    b.window = std::make_unique<pelto::test::BoardWindow>();
    b.inbox = pelto::test::classInbox();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (setUp(), true);
    Q_UNUSED(ready)
    Board &b = board();

    // A fresh board and dispatcher per input: no input depends on the units or uuids of the one before.
    delete b.board;
    b.board = b.window->open(kPages);
    if (b.board == nullptr)
        pelto::fuzz::fail("the board over the fake material did not open");
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    hub->setTransportsForTesting(std::make_unique<pelto::test::ChannelCapture>(std::make_shared<QStringList>()));
    hub->setClassMembers(pelto::test::kClassId, pelto::test::kTeacherUid,
        {pelto::test::kTeacherUid, pelto::test::kOwnUid, pelto::test::kOtherUid, pelto::test::kThirdUid});
    b.board->setUserList(&b.roster, pelto::test::kClassId);
    b.board->setInbox(b.inbox.get());
    static std::unique_ptr<QObject> hearing;
    hearing = pelto::test::hearDrawing(*b.inbox, b.board->board());
    // The class window connects the page turn.
    QObject::connect(
        b.inbox.get(), &ClassInbox::turnToPageReceived, b.board, &WidgetWhiteBoard::slot_receiveTurnToPageMsg);

    const QList<QByteArray> lines = pelto::fuzz::bytesOf(data, size).split('\n');
    for (int i = 0; i < lines.size() && i < kMaxMessages; ++i)
        hub->receiveMsg(QString::fromUtf8(lines.at(i)));
    pelto::fuzz::drainEvents();

    if (b.board->currentPageIndex() < 0 || b.board->currentPageIndex() >= kPages)
        pelto::fuzz::fail("a page turn left the board outside its material");
    // Whatever arrived is painted: every unit of the shown page and the cache over the page image.
    const QImage shot = b.board->grab().toImage();
    if (shot.isNull())
        pelto::fuzz::fail("the board did not paint");
    for (int page = 0; page < kPages; ++page) {
        for (const DrawLayer *unit : b.board->board().pageUnits(page)) {
            if (unit == nullptr)
                pelto::fuzz::fail("a null unit on a page");
        }
    }

    Singleton<SendAndReceiveMsg>::destroy();
    return 0;
}
