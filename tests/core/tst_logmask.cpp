/*
 * Checks how maskSecrets() hides passwords, tokens, phone numbers and mail addresses in log texts,
 * and how maskedExcerpt() does the same for a text cut to a maximum length. The tables pair an
 * input with the exact output, so they guard both sides: what must be hidden, and what must come
 * through unchanged because a log reader needs it, such as ids, times and hashes. Many rows come
 * in such pairs, and a change to a pattern that mends one row can break its counterpart. The last
 * test builds one very long message to check the size limit.
 */
#include "core/LogMask.h"
#include "tests/support/TestMain.h"

class TestLogMask : public QObject
{
    Q_OBJECT
private slots:
    void masks_data();
    void masks();
    void excerpts_data();
    void excerpts();
    void excerptOfALongMessage();
};

void TestLogMask::masks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Query strings and form bodies.
    QTest::newRow("login form body")
        << "os=Linux&password=e14fcd72fc01736928c70c08a0328de5&sdk_list_v2=1%2C5&username=bob&version=1"
        << "os=Linux&password=***&sdk_list_v2=1%2C5&username=bob&version=1";
    // A mobile number keeps its first three and last four digits, so 13800000000 gives
    // 138****0000. A verify code has no part that may be shown and is replaced whole.
    QTest::newRow("verify code form") << "mobile=13800000000&verify=4821"
                                      << "mobile=138****0000&verify=***";
    // The value holds a dot and a dash, so the mask has to run on to the & and not stop at the
    // first sign that is no letter or digit.
    QTest::newRow("token in a URL query")
        << "https://api.example.test/PTV1/Supervise/hasPermissionSupervise?token=abc.def-1&cid=77"
        << "https://api.example.test/PTV1/Supervise/hasPermissionSupervise?token=***&cid=77";
    QTest::newRow("token last in a URL") << "url:https://h/p?classId=1&token=zz"
                                         << "url:https://h/p?classId=1&token=***";
    // An empty value is left alone, so the log still tells a missing password from one that was
    // sent.
    QTest::newRow("empty secret stays empty") << "username=bob&password=&source=12"
                                              << "username=bob&password=&source=12";
    // Key names match in any case and with - or _ inside, but the output keeps them as they were
    // spelled.
    QTest::newRow("key names in any case") << "PassWord=a&SMS_CODE=1&appKey=k&Access-Token=t"
                                           << "PassWord=***&SMS_CODE=***&appKey=***&Access-Token=***";
    // Matching on parts of names would go wrong here: keys and keyword begin with key, and
    // error_code ends in code.
    QTest::newRow("not secrets") << "keys=class_msg_for_student&code=5&error_code=3&keyword=x&classId=9"
                                 << "keys=class_msg_for_student&code=5&error_code=3&keyword=x&classId=9";

    // JSON answers and records.
    QTest::newRow("agora keys answer")
        << R"({"errorCode":200,"errorMsg":"","data":{"sig_key":"s1","media_key":"m1","rtm_token":"r1","expired_time":3600}})"
        << R"({"errorCode":200,"errorMsg":"","data":{"sig_key":"***","media_key":"***","rtm_token":"***","expired_time":3600}})";
    // The value is p\"w with an escaped quote. Ending the mask at the first quote would leave the
    // w in the log.
    QTest::newRow("indented JSON") << "{\n    \"password\" : \"p\\\"w\",\n    \"user\": \"bob\"\n}"
                                   << "{\n    \"password\" : \"***\",\n    \"user\": \"bob\"\n}";
    // The stars are put in quotes although the number had none, as a bare *** would no longer be
    // JSON.
    QTest::newRow("number value") << R"({"verify_code":123456,"code":7})"
                                  << R"({"verify_code":"***","code":7})";
    QTest::newRow("empty and null stay") << R"({"token":"","userSig":null})"
                                         << R"({"token":"","userSig":null})";
    // The inner quotes are written as \" here. The mask has to end before the backslash, or the
    // outer string would lose its escaping.
    QTest::newRow("JSON inside a JSON string") << R"({"data":"{\"token\":\"abc\",\"n\":1}"})"
                                               << R"({"data":"{\"token\":\"***\",\"n\":1}"})";
    // Words such as password and token count only as the name of a field, not as its value.
    QTest::newRow("secret-looking text values stay") << R"({"errorMsg":"wrong password","name":"token"})"
                                                     << R"({"errorMsg":"wrong password","name":"token"})";

    // Cookies and "name: value" texts.
    QTest::newRow("cookie header") << "Cookie: PHPSESSID=8f3a; lang=en"
                                   << "Cookie: PHPSESSID=***; lang=en";
    // The value ends at the semicolon, so the cookie attributes after it survive.
    QTest::newRow("set-cookie header") << "Set-Cookie: phpsessid=ab12; path=/; HttpOnly"
                                       << "Set-Cookie: phpsessid=***; path=/; HttpOnly";
    // Without quotes the value has to end at the closing brace, which is kept.
    QTest::newRow("brace list") << "{classId:1,uid:2,pwd:s3cret}"
                                << "{classId:1,uid:2,pwd:***}";
    QTest::newRow("log sentence") << "connectMqtt: end loginImpl, classId:1, uid:2, pwd:abc"
                                  << "connectMqtt: end loginImpl, classId:1, uid:2, pwd:***";
    QTest::newRow("blank after the separator") << "Login rtm uid: 12, token: 006abc"
                                               << "Login rtm uid: 12, token: ***";
    // Inside quotes neither a blank nor an escaped quote ends the value; the mask covers p w\" d
    // whole.
    QTest::newRow("quoted as qDebug writes texts") << R"(password: "p w\" d" done)"
                                                   << R"(password: "***" done)";
    // The first name looks like a verify code with a colon behind it. Taking phpSessid= as its
    // value would leave the real secret, 9a9a, in the log.
    QTest::newRow("session id after a name with verify") << "verify_code_login: phpSessid= 9a9a"
                                                         << "verify_code_login: phpSessid= ***";

    // Personal fields of the answers: numbers keep 3 + 4 digits, addresses their domain.
    QTest::newRow("student answer")
        << R"({"errorCode":200,"data":{"id":"20001","nickname":"Mia","mobile":"15500000001","email":"mia.parent@example.com"}})"
        << R"({"errorCode":200,"data":{"id":"20001","nickname":"Mia","mobile":"155****0001","email":"***@example.com"}})";
    QTest::newRow("number-typed mobile") << R"({"mobile":15500000001,"uid":20001})"
                                         << R"({"mobile":"155****0001","uid":20001})";
    // The digits are joined before they are masked: 8615500000001 keeps 861 and 0001, and the plus
    // sign, blank and dashes go.
    QTest::newRow("phone with country code and dashes") << R"({"parent_phone":"+86 155-0000-0001"})"
                                                        << R"({"parent_phone":"861****0001"})";
    // Keeping 3 + 4 digits of a number with only five would show all of it, so it is masked whole.
    QTest::newRow("short number masked whole") << R"({"tel":"12345"})"
                                               << R"({"tel":"***"})";
    QTest::newRow("address without a domain") << R"({"email":"nobody"})"
                                              << R"({"email":"***"})";
    QTest::newRow("mobile inside a JSON string") << R"({"data":"{\"mobile\":\"15500000001\",\"n\":1}"})"
                                                 << R"({"data":"{\"mobile\":\"155****0001\",\"n\":1}"})";
    QTest::newRow("list of students") << R"([{"mobile":"15500000001"},{"mobile":"15500000002"}])"
                                      << R"([{"mobile":"155****0001"},{"mobile":"155****0002"}])";
    QTest::newRow("empty personal fields stay") << R"({"mobile":"","email":""})"
                                                << R"({"mobile":"","email":""})";
    QTest::newRow("address in a sentence") << "report sent to mia.parent@example.com, done"
                                           << "report sent to ***@example.com, done";
    QTest::newRow("log sentence with a mobile") << "sendVerificationCode4Login mobile: 15500000001"
                                                << "sendVerificationCode4Login mobile: 155****0001";
    // A user name is masked only if it looks like a mobile number; bob in the first rows stays
    // readable.
    QTest::newRow("student login form: the user name is a mobile")
        << "password=e14fcd72fc01736928c70c08a0328de5&username=15500000001&version=1"
        << "password=***&username=155****0001&version=1";
    QTest::newRow("user name that is no mobile stays") << R"({"username":"olsen","possible_id":"20001"})"
                                                       << R"({"username":"olsen","possible_id":"20001"})";
    // Two notations in one text: the form value has to end at the blank, so that the JSON after it
    // is still found.
    QTest::newRow("possible id and JSON user name holding a mobile")
        << R"(possible_id=15500000001 {"username":"15500000002"})"
        << R"(possible_id=155****0001 {"username":"155****0002"})";
    // The key contains the letters phone, so a plain search for that word would mask the setting.
    QTest::newRow("microphone setting is no phone") << R"({"disable_micphone_agc":"1"})"
                                                    << R"({"disable_micphone_agc":"1"})";

    // Mobile numbers in free text, as a person types them into a chat or a report.
    QTest::newRow("mainland mobile in a sentence") << "call me on 15500000001 after class"
                                                   << "call me on 155****0001 after class";
    // The groups 3-4-4 are read as one number and come out joined, while the full stop stays.
    QTest::newRow("mainland mobile grouped by blanks") << "tel 155 0000 0001."
                                                       << "tel 155****0001.";
    QTest::newRow("mainland mobile grouped by dashes") << "Mum: 139-1234-5678!"
                                                       << "Mum: 139****5678!";
    QTest::newRow("mobile inside a chat message")
        << R"({"data":{"content":"my dad 13912345678 or dad@example.org","classid":"900"},"type":210})"
        << R"({"data":{"content":"my dad 139****5678 or ***@example.org","classid":"900"},"type":210})";
    // Joined, the digits are 447700900123, so 447 and 0123 are kept. The plus sign is dropped.
    QTest::newRow("international with country code") << "whatsapp +44 7700 900123 please"
                                                     << "whatsapp 447****0123 please";
    // The brackets go with the other separators: 12025550143 gives 120****0143.
    QTest::newRow("international with dashes and brackets") << "ring +1 (202) 555-0143"
                                                            << "ring 120****0143";
    QTest::newRow("mainland with its country code") << "+86 155-0000-0001"
                                                    << "861****0001";
    QTest::newRow("two mobiles in one text") << "15500000001/15500000002"
                                             << "155****0001/155****0002";
    // Next to other digit groups, inside chat JSON, and in full-width digits.
    QTest::newRow("time before a mobile") << "at 18:30 13812345678"
                                          << "at 18:30 138****5678";
    // A date and a mobile number are also just digit groups with dashes and a blank between them.
    // They must not be joined into one long number, which would then be left unmasked.
    QTest::newRow("date before a mobile") << "On 2024-05-01 13812345678"
                                          << "On 2024-05-01 138****5678";
    // Joined over the blank this would be 513812345678, twelve digits, and a run of that length is
    // left alone. The mobile has to be found by itself.
    QTest::newRow("number before a mobile") << "room 5 13812345678"
                                            << "room 5 138****5678";
    QTest::newRow("number after a mobile") << "13812345678 2 times"
                                           << "138****5678 2 times";
    // The 3-4-4 groups have to be picked out from between two other numbers that are also
    // separated by blanks.
    QTest::newRow("grouped mobile between numbers") << "7 138 1234 5678 9"
                                                    << "7 138****5678 9";
    QTest::newRow("chat JSON with times and counts")
        << R"({"data":{"classid":"900","content":"at 18:30 13812345678, 13912345678 2 times"},"sender":"7","sequence":12,"type":1})"
        << R"({"data":{"classid":"900","content":"at 18:30 138****5678, 139****5678 2 times"},"sender":"7","sequence":12,"type":1})";
    // In the raw string \n and \t are a backslash and a letter, so each number follows directly on
    // a letter.
    QTest::newRow("mobile after a JSON line break") << R"({"content":"dad:\n13812345678\t13912345678"})"
                                                    << R"({"content":"dad:\n138****5678\t139****5678"})";
    // Full-width digits are recognized, and the digits that are kept come out in ASCII.
    QTest::newRow("full-width mobile") << QString::fromUtf8("电话１３８１２３４５６７８。")
                                       << QString::fromUtf8("电话138****5678。");
    QTest::newRow("full-width grouped mobile and international") << QString::fromUtf8(
        "１３８　１２３４　５６７８ or ＋44 7700 900123") << QString::fromUtf8("138****5678 or 447****0123");
    QTest::newRow("full-width mobile in chat JSON")
        << QString::fromUtf8(R"({"data":{"content":"妈妈 １３９１２３４５６７８ 18:30"},"type":1})")
        << QString::fromUtf8(R"({"data":{"content":"妈妈 139****5678 18:30"},"type":1})");
    // Near misses: 1550000000 has ten digits, and 123 4567 8901 is grouped like a mobile but
    // starts with 12.
    QTest::newRow("times, dates and short numbers stay") << "18:30 2024-05-01 room 5 1550000000 2 times 123 4567 8901"
                                                         << "18:30 2024-05-01 room 5 1550000000 2 times 123 4567 8901";
    // Text that is not masked keeps its full-width digits, so the conversion to ASCII must not
    // reach the output as a whole.
    QTest::newRow("full-width long number stays, a number after a letter does not")
        << QString::fromUtf8("１５５０００００００１２ ａ１３８１２３４５６７８")
        << QString::fromUtf8("１５５０００００００１２ ａ138****5678");
    // The first eleven digits, 17658000001, look like a mobile number; only the length of the
    // whole run, thirteen digits, tells them apart.
    QTest::newRow("millisecond time stays") << R"({"timestamp":"1765800000123","ts":1765800000123})"
                                            << R"({"timestamp":"1765800000123","ts":1765800000123})";
    QTest::newRow("eleven digits from 12 stay") << "order 12345678901"
                                                << "order 12345678901";
    // One digit more or less than eleven is no mobile number.
    QTest::newRow("twelve digits stay") << "id 155000000012 and 1550000000"
                                        << "id 155000000012 and 1550000000";
    // A mobile number with a letter, sign or other digit group beside it, as people write it.
    QTest::newRow("between letters") << "a13800138002b"
                                     << "a138****8002b";
    // Without a plus sign 86 is not taken as part of the number: it stays with its dash, and only
    // the eleven digits are masked.
    QTest::newRow("after a dialling code and a dash") << "86-13800138009"
                                                      << "86-138****8009";
    QTest::newRow("after a word") << "No13800138010"
                                  << "No138****8010";
    QTest::newRow("before a decimal point") << "13800138011.5"
                                            << "138****8011.5";
    // An underscore counts as a word character in regular expressions, so a pattern built on word
    // boundaries would miss this number.
    QTest::newRow("after an underscore") << "x_13800138017"
                                         << "x_138****8017";
    QTest::newRow("before a letter") << "13800138018x"
                                     << "138****8018x";
    QTest::newRow("grouped by dots") << "138.0013.8019"
                                     << "138****8019";
    QTest::newRow("grouped 7-4 by a blank") << "1381234 5678"
                                            << "138****5678";
    QTest::newRow("grouped 7-4 by a dash") << "1381234-5678"
                                           << "138****5678";
    // A dash with one blank on either side counts as one separator. The row with double dashes
    // further down marks the limit.
    QTest::newRow("grouped by spaced dashes") << "138 - 1234 - 5678"
                                              << "138****5678";
    // A no-break space separates groups like an ordinary blank.
    QTest::newRow("grouped by no-break spaces") << QStringLiteral("138\u00A01234\u00A05678 ok") << "138****5678 ok";
    QTest::newRow("no-break space and dash") << QStringLiteral("Mum 138\u00A0-\u00A01234-5678") << "Mum 138****5678";
    QTest::newRow("after tel") << "tel13812345678"
                               << "tel138****5678";
    QTest::newRow("in a word and in a JSON value")
        << R"({"content":"build a15500000001 15500000001x","note":"Mia13912345678"})"
        << R"({"content":"build a155****0001 155****0001x","note":"Mia139****5678"})";
    QTest::newRow("between brackets and signs") << "(13812345678)/[13912345678]#13712345678;"
                                                << "(138****5678)/[139****5678]#137****5678;";
    // What stays: longer runs, other prefixes, ids, times, versions, hashes without a mobile pattern.
    QTest::newRow("longer runs beside letters stay") << "order a138001380021b and x_1380013800212"
                                                     << "order a138001380021b and x_1380013800212";
    // The second number is grouped 3-4-3 and so has ten digits, one too few.
    QTest::newRow("ten digits after a letter stay") << "tel1381234567 and 138.1234.567"
                                                    << "tel1381234567 and 138.1234.567";
    QTest::newRow("ids, times and versions stay")
        << "uid:20001 room 50042 at 18:30:05 v1.13.5.0 build 2024.05.01 seq 1765800000123 mtl m-5521"
        << "uid:20001 room 50042 at 18:30:05 v1.13.5.0 build 2024.05.01 seq 1765800000123 mtl m-5521";
    // The first hash holds 19864143794 between two letters, which alone would pass for a mobile
    // number. The long run of hex digits around it has to prevent the mask, or the log would name
    // a file that does not exist.
    QTest::newRow("the hash naming a downloaded file stays")
        << "resource/a19864143794a28689cb37ca01efa3e1.mp3 and 13912345678fab0c9d8e7f6a5b4c3d2e1f0a9b8c7"
        << "resource/a19864143794a28689cb37ca01efa3e1.mp3 and 13912345678fab0c9d8e7f6a5b4c3d2e1f0a9b8c7";
    // The counterpart to the hashes: these letters are hex digits too, but the run is only 19
    // characters long, so the number in it is masked.
    QTest::newRow("a number beside a short hex word is masked") << "cafe13912345678beef"
                                                                << "cafe139****5678beef";
    QTest::newRow("uuid stays") << "5b7f3c1e-0000-4000-8000-000000000305"
                                << "5b7f3c1e-0000-4000-8000-000000000305";
    // The last groups are eleven digits with a b after or before them. The 8-4-4-4-12 shape of the
    // whole uuid is what keeps 17312346430 from being masked.
    QTest::newRow("a uuid with eleven digits in a group stays")
        << "\"uuid\":\"f7f15eda-dcfa-4a19-ac43-17312346430b\" f7f15eda-dcfa-4a19-ac43-b17312346430"
        << "\"uuid\":\"f7f15eda-dcfa-4a19-ac43-17312346430b\" f7f15eda-dcfa-4a19-ac43-b17312346430";
    // Dashes and hex letters alone do not make a uuid; without its shape the number is masked.
    QTest::newRow("a number dashed onto a uuid-like word is masked") << "ref-abcd-13912345678-x"
                                                                     << "ref-abcd-139****5678-x";
    // Eleven digits and a leading 1 are not enough: the second digit has to be 3 to 9.
    QTest::newRow("second digit 0-2 stays") << "a10012345678b 11012345678 12012345678"
                                            << "a10012345678b 11012345678 12012345678";
    QTest::newRow("groups too far apart stay") << "138 -- 1234 -- 5678 and 138--1234--5678"
                                               << "138 -- 1234 -- 5678 and 138--1234--5678";
    // A plus sign before a few digits is a score, not a country code.
    QTest::newRow("version numbers stay") << "v1.13.5.0 +5 points, score+10"
                                          << "v1.13.5.0 +5 points, score+10";
    // This is 2^63 - 1. Passed through a double it would come back as 9223372036854775808, so the
    // digits have to be handled as text.
    QTest::newRow("large id past 2^53 stays") << R"({"sender":"9223372036854775807"})"
                                              << R"({"sender":"9223372036854775807"})";

    // Key names split by separators, in capitals or beyond ASCII are still found.
    QTest::newRow("separators inside a key name") << R"({"pass_word":"a","p-w.d":"b","Mo_Bile":"15500000001"})"
                                                  << R"({"pass_word":"***","p-w.d":"***","Mo_Bile":"155****0001"})";
    QTest::newRow("capital key name") << "TOKEN=abc&X=1"
                                      << "TOKEN=***&X=1";
    // U+212A lower-cases to a plain k, which makes the name appkey. The output still shows the
    // character that was sent.
    QTest::newRow("kelvin sign lower-cases to k") << "{\"app\u212Aey\":\"k1\",\"n\":\"\u4F60\"}"
                                                  << "{\"app\u212Aey\":\"***\",\"n\":\"\u4F60\"}";
    // A whole message with a ten-digit color, a list of numbers and a uuid, in which nothing may
    // change.
    QTest::newRow("classroom stroke stays")
        << R"({"data":{"classid":"900","color":4294901760,"isFill":0,"mtlid":"m-5521","page":3,"ptArray":[196613,196618],"size":4,"type":1},"sender":"7","sequence":12,"src":0,"type":305,"uuid":"5b7f3c1e-0000-4000-8000-000000000305","version":3,"video_local_play_capability":1})"
        << R"({"data":{"classid":"900","color":4294901760,"isFill":0,"mtlid":"m-5521","page":3,"ptArray":[196613,196618],"size":4,"type":1},"sender":"7","sequence":12,"src":0,"type":305,"uuid":"5b7f3c1e-0000-4000-8000-000000000305","version":3,"video_local_play_capability":1})";

    QTest::newRow("plain text") << "open file:C:/x"
                                << "open file:C:/x";
    QTest::newRow("empty") << ""
                           << "";
}

// Compares the full text, so a change outside the masked part fails as well.
void TestLogMask::masks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(maskSecrets(text), expected);
}

void TestLogMask::excerpts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("expected");

    // The text has 29 characters and the limit is 40, so no note about the length is added.
    QTest::newRow("short text whole, masked")
        << "call me on 13812345678 please" << 40 << "call me on 138****5678 please";
    // Sixteen characters end in 13812, too short to be known as a mobile number, so the cut piece
    // is dropped. Two blanks remain: one from the text and one that begins the note.
    QTest::newRow("mobile cut in two left out")
        << "call me on 13812345678 please" << 16 << "call me on  [... 29 characters in all]";
    // The cut falls right after 138 1234. Dropping only the last group would leave 138 in the
    // excerpt, so the groups go together.
    QTest::newRow("grouped mobile cut in two left out")
        << "ring 138 1234 5678 now" << 13 << "ring  [... 22 characters in all]";
    // The cut leaves mia.parent@exam, and the whole piece goes, not just the broken domain.
    QTest::newRow("address cut in two left out")
        << "mail mia.parent@example.com now" << 20 << "mail  [... 31 characters in all]";
    QTest::newRow("full-width mobile cut in two left out")
        << QString::fromUtf8("电话１３８１２３４５６７８") << 7 << QString::fromUtf8("电话 [... 13 characters in all]");
    // The count in the note is that of the original text: 26 characters, although the masked text
    // would have 21.
    QTest::newRow("secret cut in two left out")
        << R"({"token":"abcdefgh","n":1})" << 14 << R"({"token":" [... 26 characters in all])";
    // The cut leaves ab cd. Dropping the last word alone would still show ab, so the value is
    // masked although its closing quote is missing.
    QTest::newRow("secret with a blank cut in two masked")
        << R"({"password":"ab cd ef"})" << 18 << R"({"password":"*** [... 23 characters in all])";
    // The same with escaped quotes: at 26 characters the inner value is ab c and has no end.
    QTest::newRow("secret in JSON inside a string")
        << R"({"data":"{\"token\":\"ab cdefgh\"}"})" << 26 << R"({"data":"{\"token\":\"*** [... 36 characters in all])";
    // The cut falls after the second dash, so the excerpt would end in a separator and not in a
    // digit. The groups before it still have to go.
    QTest::newRow("mobile grouped by spaced dashes cut in two left out")
        << "ring 138 - 1234 - 5678 now" << 17 << "ring  [... 26 characters in all]";
    QTest::newRow("mobile grouped by no-break spaces cut in two left out")
        << QStringLiteral("ring 138\u00A01234\u00A05678 now") << 15 << "ring  [... 22 characters in all]";
    // The mobile number lies before the cut and is masked as usual. The cut comes right after the
    // blank behind hello, so that word is complete and stays.
    QTest::newRow("complete members before the cut masked")
        << R"({"mobile":"15500000001","content":"hello there"})" << 41
        << R"({"mobile":"155****0001","content":"hello  [... 48 characters in all])";
}

void TestLogMask::excerpts()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, expected);
    QCOMPARE(maskedExcerpt(text, maxChars), expected);
}

// A member's 250 KB message is logged as a bounded excerpt.
void TestLogMask::excerptOfALongMessage()
{
    // One repeat has 17 characters, so 15000 of them make 255000, and the JSON around them adds a
    // few more.
    const QString content = QStringLiteral("call 13812345678 ").repeated(15000);
    const QString message = QStringLiteral(R"({"data":{"classid":"900","content":"%1"},"type":1})").arg(content);
    QVERIFY(message.size() > 250000);
    const QString excerpt = maskedExcerpt(message);
    // The 40 leave room for the note at the end, which takes 31 characters with a six-digit count.
    QVERIFY2(excerpt.size() <= 1024 + 40, qPrintable(QString::number(excerpt.size())));
    QVERIFY(excerpt.startsWith(QLatin1String(R"({"data":{"classid":"900","content":"call 138****5678 call)")));
    // These digits are the middle of the repeated number, so finding them would mean that one copy
    // was not masked, be it whole or cut by the limit.
    QVERIFY(!excerpt.contains(QLatin1String("12345")));
    QVERIFY(excerpt.endsWith(QStringLiteral(" [... %1 characters in all]").arg(message.size())));
}

PELTO_QTEST_GUILESS_MAIN(TestLogMask)
#include "tst_logmask.moc"
