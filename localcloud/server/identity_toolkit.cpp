/*
 * Answers the account and token requests of Google's Identity Toolkit and Secure Token interfaces,
 * together with emulator routes, from a local account store. addRoutes binds each path to a
 * coroutine handler, which reads the request, identifies the caller where the step needs one,
 * changes and saves the account, and has the token service start a session. Mail codes, app proofs
 * and phone sessions wait in maps of this object, filled by one request and used up by a later
 * one. Password hashing suspends a handler while others run, so accounts are looked up again by id
 * after it.
 */
#include "identity_toolkit.h"

#include "crypto.h"
#include "errors.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtConcurrent>

namespace kestrane::cloud
{
namespace
{

// The API's host name is the first segment of the path, so the routes match requests that name the
// Google host after this server's own address.
const QString kItPrefix = QStringLiteral("/identitytoolkit.googleapis.com");
// What an account keeps: an address as long as the mail system allows, a password and a name of
// a reasonable length.
constexpr qsizetype kMaxEmailLength = 254;
constexpr qsizetype kMaxPasswordLength = 4096;
constexpr qsizetype kMaxDisplayNameLength = 256;

// A missing member and one that is not a string both come back empty, so the handlers mostly test
// for emptiness. Where absent and empty must differ, as in update, they ask body.contains.
QString str(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

bool isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return email.size() <= kMaxEmailLength && pattern.match(email).hasMatch();
}

// The refusal of a new password, or nullopt when it is acceptable.
std::optional<Response> refusedPassword(const QString &password)
{
    // size() counts UTF-16 units, not visible characters, and both limits are themselves allowed:
    // 6 and 4096 units pass, 5 and 4097 do not.
    if (password.size() < 6)
        return identityError(
            QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"));
    if (password.size() > kMaxPasswordLength)
        return identityError(QStringLiteral("PASSWORD_DOES_NOT_MEET_REQUIREMENTS : Missing "
                                            "password requirements: [Password may contain at "
                                            "most %1 characters]")
                                 .arg(kMaxPasswordLength));
    return std::nullopt;
}

// Returns nullopt for an acceptable name. An empty one is acceptable, so callers can pass an
// absent displayName straight in.
std::optional<Response> refusedDisplayName(const QString &name)
{
    if (name.size() > kMaxDisplayNameLength)
        return identityError(QStringLiteral("INVALID_DISPLAY_NAME : The display name may have at "
                                            "most %1 characters.")
                                 .arg(kMaxDisplayNameLength));
    return std::nullopt;
}

// A plus sign, a first digit other than zero and 6 to 14 further digits, so 7 to 15 digits in all.
// +1234567 is the shortest form that passes; spaces and dashes are refused.
bool isValidPhoneNumber(const QString &number)
{
    static const QRegularExpression pattern(QStringLiteral("^\\+[1-9][0-9]{6,14}$"));
    return pattern.match(number).hasMatch();
}

// The hashing runs on a worker thread so that the event loop goes on serving.
// (The lambdas are named first: GCC 12 destroys a lambda written inside a co_await twice.)
QCoro::Task<PasswordHash> hashPassword(QString password, int iterations)
{
    // The lambda holds its own copies, so the worker thread never reaches into the request or the
    // suspended handler.
    auto work = [password, iterations] { return PasswordHash::make(password, iterations); };
    QFuture<PasswordHash> future = QtConcurrent::run(work);
    co_return co_await future;
}

// The hash comes by value: the account it was read from may change or disappear while the worker
// is comparing.
QCoro::Task<bool> checkPassword(PasswordHash hash, QString password)
{
    auto work = [hash, password] { return hash.matches(password); };
    QFuture<bool> future = QtConcurrent::run(work);
    co_return co_await future;
}

} // namespace

// The messages the handlers write start with a code in capitals, followed where useful by a colon
// and an explanation for people.
Response identityError(const QString &message, int status)
{
    return googleError(status, message);
}

IdentityToolkit::IdentityToolkit(AccountStore &accounts, TokenService &tokens, PushRelay &push,
    const ServerClock &clock, IdentityOptions options)
    : m_accounts(accounts)
    , m_tokens(tokens)
    , m_push(push)
    , m_clock(clock)
    , m_options(options)
{
}

namespace
{

// The e-mail address and password of a sign-in or a sign-up, with the body they came in.
struct Credentials {
    // Kept whole because sign-up still reads displayName from it after the credentials have
    // passed.
    QJsonObject body;
    QString email;
    QString password;
};

// The credentials of the request, or the error answer: missingEmail is the reason given when
// there is no address at all.
std::variant<Credentials, Response> readCredentials(
    const Request &request, const QString &missingEmail)
{
    // The first failure decides the answer, in the order body, address, password. The address is
    // trimmed before it is tested; the password is taken exactly as sent, blanks included.
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body)
        return identityError(QStringLiteral("INVALID_JSON"));
    Credentials read { *body, str(*body, "email").trimmed(), str(*body, "password") };
    if (read.email.isEmpty())
        return identityError(missingEmail);
    if (!isValidEmail(read.email))
        return identityError(QStringLiteral("INVALID_EMAIL"));
    if (read.password.isEmpty())
        return identityError(QStringLiteral("MISSING_PASSWORD"));
    return read;
}

// The answer of a step that ends with new tokens of the session.
Response newTokens(const Tokens &tokens)
{
    // The steps of the second factor answer with this pair alone, without the account fields and
    // the lifetime that tokenAnswer adds.
    return Response::json({ { QStringLiteral("idToken"), tokens.idToken },
        { QStringLiteral("refreshToken"), tokens.refreshToken } });
}

} // namespace

void IdentityToolkit::addRoutes(Router &router)
{
    // The request is moved into the handler's by-value parameter and so lives in the coroutine
    // frame through every suspension. The stored lambda holds a bare this, so the object must stay
    // alive and in place for as long as the router can call it.
    auto route = [&](const char *method, const QString &path,
                     QCoro::Task<Response> (IdentityToolkit::*handler)(Request)) {
        router.add(
            method, path, [this, handler](Request r) { return (this->*handler)(std::move(r)); });
    };
    const QString v1 = kItPrefix + QStringLiteral("/v1/accounts:");
    const QString v2 = kItPrefix + QStringLiteral("/v2/accounts/");
    route("POST", v1 + QStringLiteral("signInWithPassword"), &IdentityToolkit::signInWithPassword);
    route("POST", v1 + QStringLiteral("signUp"), &IdentityToolkit::signUp);
    route("POST", v1 + QStringLiteral("lookup"), &IdentityToolkit::lookup);
    route("POST", v1 + QStringLiteral("update"), &IdentityToolkit::update);
    route("POST", v1 + QStringLiteral("sendOobCode"), &IdentityToolkit::sendOobCode);
    route("POST", v1 + QStringLiteral("signInWithCustomToken"),
        &IdentityToolkit::signInWithCustomToken);
    route("POST", v1 + QStringLiteral("verifyIosClient"), &IdentityToolkit::verifyIosClient);
    route("POST", v2 + QStringLiteral("mfaSignIn:start"), &IdentityToolkit::mfaSignInStart);
    route("POST", v2 + QStringLiteral("mfaSignIn:finalize"), &IdentityToolkit::mfaSignInFinalize);
    route("POST", v2 + QStringLiteral("mfaEnrollment:start"), &IdentityToolkit::mfaEnrollmentStart);
    route("POST", v2 + QStringLiteral("mfaEnrollment:finalize"),
        &IdentityToolkit::mfaEnrollmentFinalize);
    route("POST", v2 + QStringLiteral("mfaEnrollment:withdraw"),
        &IdentityToolkit::mfaEnrollmentWithdraw);
    route("POST", QStringLiteral("/securetoken.googleapis.com/v1/token"),
        &IdentityToolkit::secureToken);
    // The pattern accepts any project id. The handlers ignore which one was given, as there is a
    // single account store behind them.
    route("GET", QStringLiteral("/emulator/v1/projects/[^/]+/verificationCodes"),
        &IdentityToolkit::emulatorCodes);
    route("GET", QStringLiteral("/emulator/v1/projects/[^/]+/oobCodes"),
        &IdentityToolkit::emulatorOobCodes);
    route("DELETE", QStringLiteral("/emulator/v1/projects/[^/]+/accounts"),
        &IdentityToolkit::emulatorClearAccounts);
    route("GET", QStringLiteral("/emulator/action"), &IdentityToolkit::emulatorAction);
    route("POST", QStringLiteral("/emulator/v1/projects/[^/]+/accounts:upsert"),
        &IdentityToolkit::emulatorUpsertAccount);
}

// Handlers call this after altering an account through its pointer and before they answer.
void IdentityToolkit::saveAccounts()
{
    m_accounts.save();
}

// Gives the claims of the token or, as a string, the reason for refusing it, which callers pass on
// to identityError. An absent token gets its own reason without asking the token service.
std::variant<QJsonObject, QString> IdentityToolkit::verifyIdToken(const QString &idToken)
{
    if (idToken.isEmpty())
        return QStringLiteral("MISSING_ID_TOKEN");
    return m_tokens.verifyIdToken(idToken, m_accounts);
}

// This list also reaches a client that has passed only the password step, so the phone number is
// masked. The client picks a factor by sending its mfaEnrollmentId back to mfaSignInStart.
QJsonArray IdentityToolkit::mfaInfo(const Account &account) const
{
    QJsonArray list;
    for (const MfaEnrollment &m : account.mfa) {
        list.append(QJsonObject { { QStringLiteral("mfaEnrollmentId"), m.mfaEnrollmentId },
            { QStringLiteral("displayName"), m.displayName },
            { QStringLiteral("phoneInfo"), maskPhoneNumber(m.phoneNumber) },
            { QStringLiteral("enrolledAt"), m.enrolledAt.toUTC().toString(Qt::ISODateWithMs) } });
    }
    return list;
}

QJsonObject IdentityToolkit::userInfo(const Account &account, bool) const
{
    // Units and types differ between the times: createdAt and lastLoginAt are milliseconds sent as
    // strings, passwordUpdatedAt is milliseconds sent as a number, and validSince is seconds sent
    // as a string. The members added below are left out when they have nothing to say.
    QJsonObject user { { QStringLiteral("localId"), account.localId },
        { QStringLiteral("email"), account.email },
        { QStringLiteral("emailVerified"), account.emailVerified },
        { QStringLiteral("disabled"), account.disabled },
        { QStringLiteral("createdAt"), QString::number(account.createdAtMs) },
        { QStringLiteral("lastLoginAt"), QString::number(account.lastLoginAtMs) },
        { QStringLiteral("passwordUpdatedAt"), double(account.passwordUpdatedAtMs) },
        { QStringLiteral("validSince"), QString::number(account.validSince) } };
    if (!account.displayName.isEmpty())
        user.insert(QStringLiteral("displayName"), account.displayName);
    // The password is the one provider reported. An account created through a custom token has
    // none and gets no providerUserInfo.
    if (account.password) {
        user.insert(QStringLiteral("providerUserInfo"),
            QJsonArray { QJsonObject { { QStringLiteral("providerId"), QStringLiteral("password") },
                { QStringLiteral("email"), account.email },
                { QStringLiteral("federatedId"), account.email },
                { QStringLiteral("rawId"), account.email } } });
    }
    if (!account.mfa.empty())
        user.insert(QStringLiteral("mfaInfo"), mfaInfo(account));
    // The claims go out as a string that itself holds JSON, so the client has to parse that string
    // a second time.
    if (!account.customClaims.isEmpty())
        user.insert(QStringLiteral("customAttributes"),
            QString::fromUtf8(QJsonDocument(account.customClaims).toJson(QJsonDocument::Compact)));
    return user;
}

// The caller supplies authTime because not every new session is a new login: a completed login
// passes the present time, while adding or withdrawing a factor passes the old auth_time on. An
// empty phoneFactorId means the session records no second factor.
Tokens IdentityToolkit::startPasswordSession(
    const Account &account, qint64 authTime, const QString &phoneFactorId)
{
    Session session;
    session.authTime = authTime;
    session.signInProvider = QStringLiteral("password");
    if (!phoneFactorId.isEmpty()) {
        session.secondFactor = QStringLiteral("phone");
        session.secondFactorId = phoneFactorId;
    }
    return m_tokens.startSession(account, session);
}

// kind is the bare type name; the prefix is added here, so SignupNewUserResponse goes out as
// identitytoolkit#SignupNewUserResponse.
Response IdentityToolkit::tokenAnswer(
    const Account &account, const Tokens &tokens, const QString &kind) const
{
    QJsonObject answer { { QStringLiteral("kind"), QStringLiteral("identitytoolkit#") + kind },
        { QStringLiteral("localId"), account.localId }, { QStringLiteral("email"), account.email },
        { QStringLiteral("idToken"), tokens.idToken },
        { QStringLiteral("refreshToken"), tokens.refreshToken },
        { QStringLiteral("expiresIn"), QString::number(tokens.expiresIn) } };
    answer.insert(QStringLiteral("displayName"), account.displayName);
    return Response::json(answer);
}

// Finds the account, honours a lock, compares the password on a worker thread and then counts the
// failure or resets the counter. An account with enrolled factors gets a pending credential in
// place of tokens and finishes through mfaSignInStart and mfaSignInFinalize.
QCoro::Task<Response> IdentityToolkit::signInWithPassword(Request request)
{
    const auto read = readCredentials(request, QStringLiteral("INVALID_EMAIL"));
    if (const Response *refused = std::get_if<Response>(&read))
        co_return *refused;
    // These names refer into read, which is a local of the coroutine, so they remain valid across
    // the co_await below.
    const auto &[body, email, password] = std::get<Credentials>(read);
    Account *account = m_accounts.byEmail(email);
    // An account without a password is answered like an unknown address. With
    // emailEnumerationProtection on, the reason is the same one that a wrong password gets further
    // down.
    if (!account || !account->password) {
        co_return identityError(m_options.emailEnumerationProtection
                ? QStringLiteral("INVALID_LOGIN_CREDENTIALS")
                : QStringLiteral("EMAIL_NOT_FOUND"));
    }
    // Copied out because the account pointer cannot be relied on after the suspension; the new
    // lookup needs the id.
    const QString localId = account->localId;
    // Tested before any hashing, so during the lock even the right password is refused. The
    // comparison is strict: the lock is over in the second that equals lockedUntil.
    if (account->lockedUntil > m_clock.nowSeconds())
        co_return identityError(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER : Access to this "
                                               "account has been temporarily disabled due to "
                                               "many failed login attempts. You can immediately "
                                               "restore it by resetting your password or "
                                               "you can try again later."));
    const bool matches = co_await checkPassword(*account->password, password);
    // Other requests ran during the comparison and may have removed the account, so the pointer is
    // fetched anew and tested again.
    account = m_accounts.byId(localId);
    if (!account)
        co_return identityError(QStringLiteral("EMAIL_NOT_FOUND"));
    if (!matches) {
        // Reaching the limit sets the lock and puts the counter back to zero, so a full set of
        // attempts is available once the lock has run out. With a limit of 5, the fifth counted
        // failure locks, but is itself still answered as a wrong password; the lock message starts
        // with the next request.
        if (++account->failedAttempts >= m_options.maxFailedAttempts) {
            account->failedAttempts = 0;
            account->lockedUntil = m_clock.nowSeconds() + m_options.lockSeconds;
        }
        saveAccounts();
        co_return identityError(m_options.emailEnumerationProtection
                ? QStringLiteral("INVALID_LOGIN_CREDENTIALS")
                : QStringLiteral("INVALID_PASSWORD"));
    }
    // Reported only after the password matched, so this handler does not tell a caller with a
    // wrong password that the account is disabled.
    if (account->disabled)
        co_return identityError(QStringLiteral("USER_DISABLED"));
    account->failedAttempts = 0;
    account->lockedUntil = 0;
    // The password alone does not finish this login. The counters reset above are saved,
    // lastLoginAtMs waits for mfaSignInFinalize, and the client gets a credential signed for the
    // purpose mfaPending, the name that pendingCallerOf asks for. It carries the uid, which ties
    // the later steps to this account.
    if (!account->mfa.empty()) {
        saveAccounts();
        const QString pending = m_tokens.signPurpose(QStringLiteral("mfaPending"),
            { { QStringLiteral("uid"), account->localId } }, m_options.phoneSessionSeconds);
        co_return Response::json(
            { { QStringLiteral("kind"), QStringLiteral("identitytoolkit#VerifyPasswordResponse") },
                { QStringLiteral("localId"), account->localId },
                { QStringLiteral("email"), account->email },
                { QStringLiteral("displayName"), account->displayName },
                { QStringLiteral("registered"), true },
                { QStringLiteral("mfaPendingCredential"), pending },
                { QStringLiteral("mfaInfo"), mfaInfo(*account) } });
    }
    account->lastLoginAtMs = m_clock.nowMilliseconds();
    saveAccounts();
    const Tokens tokens = startPasswordSession(*account, m_clock.nowSeconds());
    Response answer = tokenAnswer(*account, tokens, QStringLiteral("VerifyPasswordResponse"));
    // tokenAnswer has already serialized its object, so the body is parsed back in order to add
    // registered, a member the sign-up answer does not have.
    QJsonObject object = QJsonDocument::fromJson(answer.body).object();
    object.insert(QStringLiteral("registered"), true);
    co_return Response::json(object);
}

QCoro::Task<Response> IdentityToolkit::signUp(Request request)
{
    const auto read = readCredentials(request, QStringLiteral("MISSING_EMAIL"));
    if (const Response *refused = std::get_if<Response>(&read))
        co_return *refused;
    const auto &[body, email, password] = std::get<Credentials>(read);
    // The cheap refusals come first, so that no worker time goes into hashing for a request that
    // fails anyway.
    if (std::optional<Response> refused = refusedPassword(password))
        co_return std::move(*refused);
    if (std::optional<Response> refused = refusedDisplayName(str(body, "displayName")))
        co_return std::move(*refused);
    if (m_accounts.byEmail(email))
        co_return identityError(QStringLiteral("EMAIL_EXISTS"));
    PasswordHash hash = co_await hashPassword(password, m_options.passwordIterations);
    // A parallel sign-up with the same address may have finished during the hashing, so the
    // address is checked again. Nothing suspends between this check and create, so two requests
    // cannot both get through.
    if (m_accounts.byEmail(email))
        co_return identityError(QStringLiteral("EMAIL_EXISTS"));
    Account &account = m_accounts.create(email, std::move(hash));
    account.displayName = str(body, "displayName");
    account.lastLoginAtMs = m_clock.nowMilliseconds();
    saveAccounts();
    co_return tokenAnswer(account, startPasswordSession(account, m_clock.nowSeconds()),
        QStringLiteral("SignupNewUserResponse"));
}

QCoro::Task<Response> IdentityToolkit::lookup(Request request)
{
    const auto call = callerOf(request);
    if (const Response *refused = std::get_if<Response>(&call))
        co_return *refused;
    const auto &[body, claims, account] = std::get<Caller>(call);
    // users is a list in this interface, though it holds just the caller's own account here.
    co_return Response::json(
        { { QStringLiteral("kind"), QStringLiteral("identitytoolkit#GetAccountInfoResponse") },
            { QStringLiteral("users"), QJsonArray { userInfo(*account, false) } } });
}

// Two kinds of request share this path. With an oobCode it confirms an e-mail address and needs no
// ID token; otherwise it changes the name or password of the account the ID token belongs to.
QCoro::Task<Response> IdentityToolkit::update(Request request)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    if (!str(body, "oobCode").isEmpty()) {
        // Confirming an e-mail address with the code of its verification mail.
        auto it = m_oobCodes.find(str(body, "oobCode"));
        // A code for a password reset is refused here and stays in the map, where emulatorAction
        // can still use it.
        if (it == m_oobCodes.end() || it->second.requestType != QStringLiteral("VERIFY_EMAIL"))
            co_return identityError(QStringLiteral("INVALID_OOB_CODE"));
        Account *account = m_accounts.byId(it->second.localId);
        // The account is fetched before the erase, because it->second is gone afterwards. The code
        // is used up even if its account no longer exists.
        m_oobCodes.erase(it);
        if (!account)
            co_return identityError(QStringLiteral("USER_NOT_FOUND"));
        account->emailVerified = true;
        saveAccounts();
        co_return Response::json({ { QStringLiteral("localId"), account->localId },
            { QStringLiteral("email"), account->email },
            { QStringLiteral("emailVerified"), true } });
    }
    const auto verified = verifyIdToken(str(body, "idToken"));
    if (const QString *error = std::get_if<QString>(&verified))
        co_return identityError(*error);
    const QJsonObject claims = std::get<QJsonObject>(verified);
    const QString localId = claims.value(QStringLiteral("sub")).toString();
    // Remains empty unless the body has a password member. Further down it decides whether the
    // sessions are replaced or the account is merely saved.
    std::optional<PasswordHash> newHash;
    // Presence counts, not content: an empty password is refused as weak instead of being ignored.
    if (body.contains(QStringLiteral("password"))) {
        const QString password = str(body, "password");
        if (std::optional<Response> refused = refusedPassword(password))
            co_return std::move(*refused);
        // What counts is the age of the login, not of the token. If recentLoginSeconds were 300, a
        // login at second 1000 would allow a change up to and including second 1300; at 1301 the
        // user has to sign in again.
        if (claims.value(QStringLiteral("auth_time")).toInteger() + m_options.recentLoginSeconds
            < m_clock.nowSeconds())
            co_return identityError(QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"));
        newHash = co_await hashPassword(password, m_options.passwordIterations);
    }
    if (std::optional<Response> refused = refusedDisplayName(str(body, "displayName")))
        co_return std::move(*refused);
    // Fetched only now because the hashing may have suspended the handler. Every refusal of the
    // input lies above, so a refused request leaves the account untouched, and nothing below
    // suspends, so the pointer holds to the end.
    Account *account = m_accounts.byId(localId);
    if (!account)
        co_return identityError(QStringLiteral("USER_NOT_FOUND"));
    // An empty displayName clears the name, an absent one leaves it alone. deleteAttribute is
    // applied afterwards and so wins when a request sends both.
    if (body.contains(QStringLiteral("displayName")))
        account->displayName = str(body, "displayName");
    for (const QJsonValue &attribute : body.value(QStringLiteral("deleteAttribute")).toArray()) {
        if (attribute.toString() == QStringLiteral("DISPLAY_NAME"))
            account->displayName.clear();
    }
    // Built after the name has changed, so that it reports the new one. Token members join it only
    // when the password changed.
    QJsonObject answer { { QStringLiteral("kind"),
                             QStringLiteral("identitytoolkit#SetAccountInfoResponse") },
        { QStringLiteral("localId"), account->localId },
        { QStringLiteral("email"), account->email },
        { QStringLiteral("displayName"), account->displayName },
        { QStringLiteral("emailVerified"), account->emailVerified } };
    if (newHash) {
        account->password = std::move(*newHash);
        account->passwordUpdatedAtMs = m_clock.nowMilliseconds();
        account->validSince = m_clock.nowSeconds();
        saveAccounts();
        // Other sessions end; this one goes on with new tokens issued after validSince.
        m_tokens.revokeSessions(account->localId);
        // Must follow the revocation, which is given only the account id and would otherwise end
        // this new session with the rest. The present time becomes its auth_time.
        const Tokens tokens = startPasswordSession(*account, m_clock.nowSeconds());
        answer.insert(QStringLiteral("idToken"), tokens.idToken);
        answer.insert(QStringLiteral("refreshToken"), tokens.refreshToken);
        answer.insert(QStringLiteral("expiresIn"), QString::number(tokens.expiresIn));
    } else {
        saveAccounts();
    }
    co_return Response::json(answer);
}

// Sends no mail itself. It files the code in m_oobCodes, where emulatorOobCodes lists it for the
// administrator, and the client's answer contains only the address.
QCoro::Task<Response> IdentityToolkit::sendOobCode(Request request)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString type = str(body, "requestType");
    OobCode code;
    code.requestType = type;
    // Someone who forgot the password cannot show an ID token, so a reset goes by the address
    // alone. A verification takes the account from the token, and the address from that account,
    // not from the body.
    if (type == QStringLiteral("PASSWORD_RESET")) {
        const QString email = str(body, "email").trimmed();
        if (!isValidEmail(email))
            co_return identityError(QStringLiteral("INVALID_EMAIL"));
        const Account *account = m_accounts.byEmail(email);
        if (!account)
            co_return identityError(QStringLiteral("EMAIL_NOT_FOUND"));
        code.email = account->email;
        code.localId = account->localId;
    } else if (type == QStringLiteral("VERIFY_EMAIL")) {
        const auto verified = verifyIdToken(str(body, "idToken"));
        if (const QString *error = std::get_if<QString>(&verified))
            co_return identityError(*error);
        const Account *account = m_accounts.byId(
            std::get<QJsonObject>(verified).value(QStringLiteral("sub")).toString());
        code.email = account->email;
        code.localId = account->localId;
    } else {
        co_return identityError(
            QStringLiteral("INVALID_REQ_TYPE : Unsupported request parameters."));
    }
    // The code is the key of its entry, so a new request does not replace an earlier code of the
    // same account; each stays until it is used or the accounts are cleared.
    m_oobCodes.insert_or_assign(randomId(40), code);
    co_return Response::json(
        { { QStringLiteral("kind"),
              QStringLiteral("identitytoolkit#GetOobConfirmationCodeResponse") },
            { QStringLiteral("email"), code.email } });
}

QCoro::Task<Response> IdentityToolkit::signInWithCustomToken(Request request)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString token = str(body, "token");
    if (token.isEmpty())
        co_return identityError(QStringLiteral("MISSING_CUSTOM_TOKEN"));
    const auto custom = m_tokens.verifyCustomToken(token);
    if (!custom)
        co_return identityError(QStringLiteral("INVALID_CUSTOM_TOKEN"));
    Account *account = m_accounts.byId(custom->first);
    // The token's uid becomes the id of a new account on first use. It has no address and no
    // password, so signInWithPassword cannot open it.
    if (!account) {
        account = &m_accounts.create(QString(), std::nullopt, custom->first);
    }
    if (account->disabled)
        co_return identityError(QStringLiteral("USER_DISABLED"));
    account->lastLoginAtMs = m_clock.nowMilliseconds();
    saveAccounts();
    // Put together here because startPasswordSession would record the provider as password and has
    // no place for the claims that came with the custom token.
    Session session;
    session.authTime = m_clock.nowSeconds();
    session.signInProvider = QStringLiteral("custom");
    session.extraClaims = custom->second;
    const Tokens tokens = m_tokens.startSession(*account, session);
    co_return Response::json(
        { { QStringLiteral("kind"), QStringLiteral("identitytoolkit#VerifyCustomTokenResponse") },
            { QStringLiteral("idToken"), tokens.idToken },
            { QStringLiteral("refreshToken"), tokens.refreshToken },
            { QStringLiteral("expiresIn"), QString::number(tokens.expiresIn) },
            { QStringLiteral("isNewUser"), false } });
}

// First half of the app proof. The receipt is returned in the answer and also pushed, whereas the
// secret travels only by push to the registered device. An app that can present both must
// therefore have received the push; checkAppProof takes the pair when a phone session is started.
QCoro::Task<Response> IdentityToolkit::verifyIosClient(Request request)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString appToken = str(body, "appToken");
    if (appToken.isEmpty())
        co_return identityError(QStringLiteral("MISSING_IOS_APP_TOKEN"));
    if (!m_push.isRegistered(appToken))
        co_return identityError(QStringLiteral("INVALID_APP_CREDENTIAL"));
    const QString receipt = randomId(40);
    const QString secret = randomId(16);
    m_verifications.insert_or_assign(receipt,
        AppVerification { secret, m_clock.nowSeconds() + m_options.appVerificationSeconds });
    const QJsonObject payload { { QStringLiteral("receipt"), receipt },
        { QStringLiteral("secret"), secret } };
    // The pair is JSON text inside the push data, under the key by which Firebase's iOS library
    // recognises the message as its own.
    m_push.send(appToken,
        { { QStringLiteral("com.google.firebase.auth"),
            QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)) } },
        {});
    co_return Response::json({ { QStringLiteral("receipt"), receipt },
        { QStringLiteral("suggestedTimeout"), QStringLiteral("5") } });
}

// Returns nullopt once the proof holds, and uses it up in doing so; otherwise returns the refusal
// to send. Callers therefore make it their last check.
std::optional<Response> IdentityToolkit::checkAppProof(const QJsonObject &phoneInfo)
{
    const QString receipt = str(phoneInfo, "iosReceipt");
    const QString secret = str(phoneInfo, "iosSecret");
    // This reason is for a request that offers no proof of any kind. One with only a reCAPTCHA or
    // SafetyNet token gets past this test and fails below, since it has no receipt.
    if (receipt.isEmpty() && secret.isEmpty() && str(phoneInfo, "recaptchaToken").isEmpty()
        && str(phoneInfo, "safetyNetToken").isEmpty())
        return identityError(QStringLiteral("MISSING_APP_CREDENTIAL"));
    // The proof is the receipt and secret of this service's silent push (verifyIosClient); it
    // cannot check the proofs of other verifiers (reCAPTCHA, attestation), so it takes none.
    auto it = m_verifications.find(receipt);
    // The test against end() has to stand before the uses of it->second. A proof still counts in
    // the second that equals expiresAt. The secret is compared in constant time, so the duration
    // does not show how much of it was right.
    if (receipt.isEmpty() || it == m_verifications.end()
        || it->second.expiresAt < m_clock.nowSeconds()
        || !constantTimeEquals(it->second.secret.toUtf8(), secret.toUtf8()))
        return identityError(QStringLiteral("INVALID_APP_CREDENTIAL"));
    // One push opens one phone session. A failed comparison returns earlier and leaves the entry
    // for the right secret.
    m_verifications.erase(it);
    return std::nullopt;
}

// The caller fills in account, number and purpose; this adds the code, the expiry and the random
// key that the client gets as sessionInfo. The code is not part of any answer to the client and is
// read through emulatorCodes.
QString IdentityToolkit::startPhoneSession(PhoneSession session)
{
    // Sessions that nobody finishes would pile up, so each start first sweeps out the expired
    // ones.
    std::erase_if(m_phoneSessions,
        [now = m_clock.nowSeconds()](const auto &entry) { return entry.second.expiresAt < now; });
    session.code = randomDigits(6);
    session.expiresAt = m_clock.nowSeconds() + m_options.phoneSessionSeconds;
    const QString sessionInfo = QString::fromLatin1(base64Url(randomBytes(32)));
    m_phoneSessions.insert_or_assign(sessionInfo, session);
    return sessionInfo;
}

// Works on the pending credential from signInWithPassword, as the caller has no ID token yet. The
// factor is searched among the account's own, so an enrolment id of another account is not found.
QCoro::Task<Response> IdentityToolkit::mfaSignInStart(Request request)
{
    const auto call = pendingCallerOf(request);
    if (const Response *refused = std::get_if<Response>(&call))
        co_return *refused;
    const auto &[body, claims, account] = std::get<Caller>(call);
    // pendingCallerOf passes on a null account when the uid has gone from the store, so this
    // stands before the first use of the pointer.
    if (!account)
        co_return identityError(QStringLiteral("USER_NOT_FOUND"));
    const QString enrollmentId = str(body, "mfaEnrollmentId");
    auto factor = std::find_if(account->mfa.begin(), account->mfa.end(),
        [&](const MfaEnrollment &m) { return m.mfaEnrollmentId == enrollmentId; });
    if (factor == account->mfa.end())
        co_return identityError(QStringLiteral("MFA_ENROLLMENT_NOT_FOUND"));
    // Checked last, so a wrong enrolment id does not cost the client its receipt.
    if (std::optional<Response> refused
        = checkAppProof(body.value(QStringLiteral("phoneSignInInfo")).toObject()))
        co_return std::move(*refused);
    // The number comes from the enrolled factor and not from the request. enrolment is left unset,
    // unlike in mfaEnrollmentStart, since mfaSignInFinalize asks for a session where it is false.
    PhoneSession session;
    session.localId = account->localId;
    session.phoneNumber = factor->phoneNumber;
    session.mfaEnrollmentId = factor->mfaEnrollmentId;
    const QString sessionInfo = startPhoneSession(session);
    co_return Response::json({ { QStringLiteral("phoneResponseInfo"),
        QJsonObject { { QStringLiteral("sessionInfo"), sessionInfo } } } });
}

// Identifies the caller by the idToken in the body and looks the account up by the sub claim. A
// body that is not JSON counts as an empty object and so ends as MISSING_ID_TOKEN.
std::variant<IdentityToolkit::Caller, Response> IdentityToolkit::callerOf(const Request &request)
{
    Caller call { request.jsonBody().value_or(QJsonObject()), {}, nullptr };
    auto verified = verifyIdToken(str(call.body, "idToken"));
    if (const QString *error = std::get_if<QString>(&verified))
        return identityError(*error);
    call.claims = std::get<QJsonObject>(std::move(verified));
    call.account = m_accounts.byId(call.claims.value(QStringLiteral("sub")).toString());
    return call;
}

// The counterpart of callerOf for someone between password and second factor. The claims here hold
// uid where an ID token holds sub, and the account may be null, which the handlers test
// themselves.
std::variant<IdentityToolkit::Caller, Response> IdentityToolkit::pendingCallerOf(
    const Request &request)
{
    Caller call { request.jsonBody().value_or(QJsonObject()), {}, nullptr };
    const auto pending = m_tokens.verifyPurpose(
        QStringLiteral("mfaPending"), str(call.body, "mfaPendingCredential"));
    if (!pending)
        return identityError(QStringLiteral("INVALID_MFA_PENDING_CREDENTIAL"));
    call.claims = *pending;
    call.account = m_accounts.byId(str(*pending, "uid"));
    return call;
}

// Looks up the session, checks it and removes it, so a right code works once. Purpose and account
// must both fit the caller: a sign-in session cannot finish an enrolment, and one account cannot
// finish the session of another. These mismatches share the reason for an unknown session.
std::variant<IdentityToolkit::PhoneSession, Response> IdentityToolkit::takePhoneSession(
    const QJsonObject &body, bool enrolment, const QString &localId)
{
    const QJsonObject verification = body.value(QStringLiteral("phoneVerificationInfo")).toObject();
    auto it = m_phoneSessions.find(str(verification, "sessionInfo"));
    if (it == m_phoneSessions.end() || it->second.enrolment != enrolment
        || it->second.localId != localId)
        return identityError(QStringLiteral("INVALID_SESSION_INFO"));
    // An expired session can still be in the map, because the sweep runs only when another one
    // starts.
    if (it->second.expiresAt < m_clock.nowSeconds()) {
        m_phoneSessions.erase(it);
        return identityError(QStringLiteral("SESSION_EXPIRED"));
    }
    // A missing or wrong code returns before the final erase, so the session stays open and the
    // user can correct a typing error until it expires.
    if (str(verification, "code").isEmpty())
        return identityError(QStringLiteral("MISSING_CODE"));
    if (!constantTimeEquals(it->second.code.toUtf8(), str(verification, "code").toUtf8()))
        return identityError(QStringLiteral("INVALID_CODE"));
    // Copied first, since the erase destroys the entry that it refers to.
    const PhoneSession phone = it->second;
    m_phoneSessions.erase(it);
    return phone;
}

QCoro::Task<Response> IdentityToolkit::mfaSignInFinalize(Request request)
{
    const auto call = pendingCallerOf(request);
    if (const Response *refused = std::get_if<Response>(&call))
        co_return *refused;
    const auto &[body, claims, account] = std::get<Caller>(call);
    // The uid is read from the claims because account may still be null at this point; that is
    // tested only after the session has been taken.
    auto taken = takePhoneSession(body, false, str(claims, "uid"));
    if (Response *refused = std::get_if<Response>(&taken))
        co_return std::move(*refused);
    const PhoneSession phone = std::get<PhoneSession>(taken);
    if (!account)
        co_return identityError(QStringLiteral("USER_NOT_FOUND"));
    account->lastLoginAtMs = m_clock.nowMilliseconds();
    saveAccounts();
    // The login is complete only now, hence the present time as auth_time. The enrolment id makes
    // startPasswordSession record the phone as second factor in the session.
    co_return newTokens(
        startPasswordSession(*account, m_clock.nowSeconds(), phone.mfaEnrollmentId));
}

QCoro::Task<Response> IdentityToolkit::mfaEnrollmentStart(Request request)
{
    const auto call = callerOf(request);
    if (const Response *refused = std::get_if<Response>(&call))
        co_return *refused;
    const auto &[body, claims, account] = std::get<Caller>(call);
    // The flag is set by confirming the address, through update or emulatorAction, or by the
    // administrator's upsert.
    if (!account->emailVerified)
        co_return identityError(QStringLiteral(
            "UNVERIFIED_EMAIL : Need to verify email first before enrolling second factors."));
    const QJsonObject phoneInfo = body.value(QStringLiteral("phoneEnrollmentInfo")).toObject();
    const QString phoneNumber = str(phoneInfo, "phoneNumber");
    if (!isValidPhoneNumber(phoneNumber))
        co_return identityError(QStringLiteral("INVALID_PHONE_NUMBER : Invalid format."));
    // Comparing the text is enough, because isValidPhoneNumber admits no separators and so each
    // number has one spelling.
    if (std::any_of(account->mfa.begin(), account->mfa.end(),
            [&](const MfaEnrollment &m) { return m.phoneNumber == phoneNumber; }))
        co_return identityError(QStringLiteral("SECOND_FACTOR_EXISTS : Phone number already "
                                               "enrolled as second factor for this account."));
    // Follows the checks of the number, so a refused number does not use up the proof.
    if (std::optional<Response> refused = checkAppProof(phoneInfo))
        co_return std::move(*refused);
    PhoneSession session;
    session.localId = account->localId;
    session.phoneNumber = phoneNumber;
    // Binds the session to mfaEnrollmentFinalize; takePhoneSession refuses it for a sign-in.
    session.enrolment = true;
    const QString sessionInfo = startPhoneSession(session);
    co_return Response::json({ { QStringLiteral("phoneSessionInfo"),
        QJsonObject { { QStringLiteral("sessionInfo"), sessionInfo } } } });
}

QCoro::Task<Response> IdentityToolkit::mfaEnrollmentFinalize(Request request)
{
    const auto call = callerOf(request);
    if (const Response *refused = std::get_if<Response>(&call))
        co_return *refused;
    const auto &[body, claims, account] = std::get<Caller>(call);
    auto taken = takePhoneSession(body, true, account->localId);
    if (Response *refused = std::get_if<Response>(&taken))
        co_return std::move(*refused);
    const PhoneSession phone = std::get<PhoneSession>(taken);
    // The number is the one stored in the session, for which the code was issued, and not one
    // named in this request. From the body comes only the display name.
    account->mfa.push_back(
        MfaEnrollment { randomId(20), phone.phoneNumber, str(body, "displayName"), m_clock.now() });
    saveAccounts();
    // Adding a factor is no new login, so the old auth_time is carried over. Passing the present
    // time would restart the recent-login period that update demands for a password change.
    co_return newTokens(
        startPasswordSession(*account, claims.value(QStringLiteral("auth_time")).toInteger()));
}

QCoro::Task<Response> IdentityToolkit::mfaEnrollmentWithdraw(Request request)
{
    const auto call = callerOf(request);
    if (const Response *refused = std::get_if<Response>(&call))
        co_return *refused;
    const auto &[body, claims, account] = std::get<Caller>(call);
    const QString enrollmentId = str(body, "mfaEnrollmentId");
    // A count of zero means that no factor has this id; the handler then stops before saving or
    // issuing tokens.
    const auto removed = std::erase_if(
        account->mfa, [&](const MfaEnrollment &m) { return m.mfaEnrollmentId == enrollmentId; });
    if (removed == 0)
        co_return identityError(QStringLiteral("MFA_ENROLLMENT_NOT_FOUND"));
    saveAccounts();
    // The old auth_time is kept here too. Once the last factor is gone, signInWithPassword hands
    // out tokens directly again.
    co_return newTokens(
        startPasswordSession(*account, claims.value(QStringLiteral("auth_time")).toInteger()));
}

QCoro::Task<Response> IdentityToolkit::secureToken(Request request)
{
    QString grantType;
    QString refreshToken;
    // The body may be JSON or, if it does not parse as such, a URL-encoded form like
    // grant_type=refresh_token followed by the refresh_token field. Both end in the same two
    // strings.
    if (const std::optional<QJsonObject> json = request.jsonBody()) {
        grantType = str(*json, "grant_type");
        refreshToken = str(*json, "refresh_token");
    } else {
        const QUrlQuery form(QString::fromUtf8(request.body));
        grantType = form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded);
        refreshToken = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
    }
    if (grantType != QStringLiteral("refresh_token"))
        co_return identityError(QStringLiteral("INVALID_GRANT_TYPE"));
    if (refreshToken.isEmpty())
        co_return identityError(QStringLiteral("MISSING_REFRESH_TOKEN"));
    const auto refreshed = m_tokens.refresh(refreshToken, m_accounts);
    if (const QString *error = std::get_if<QString>(&refreshed))
        co_return identityError(*error);
    const auto &[tokens, localId] = std::get<std::pair<Tokens, QString>>(refreshed);
    // This endpoint uses the underscore names of OAuth. The ID token appears twice, as
    // access_token and as id_token, so clients may read either.
    co_return Response::json({ { QStringLiteral("access_token"), tokens.idToken },
        { QStringLiteral("expires_in"), QString::number(tokens.expiresIn) },
        { QStringLiteral("token_type"), QStringLiteral("Bearer") },
        { QStringLiteral("refresh_token"), tokens.refreshToken },
        { QStringLiteral("id_token"), tokens.idToken }, { QStringLiteral("user_id"), localId },
        { QStringLiteral("project_id"), m_tokens.projectId() } });
}

QCoro::Task<Response> IdentityToolkit::emulatorCodes(Request request)
{
    if (!request.fromOwner())
        co_return googleError(403, QStringLiteral("Only the administrator reads the codes sent"));
    QJsonArray codes;
    for (const auto &[sessionInfo, session] : m_phoneSessions) {
        // Skips sessions waiting to be swept, by the same comparison as takePhoneSession, so that
        // no listed code is already expired.
        if (session.expiresAt < m_clock.nowSeconds())
            continue;
        codes.append(QJsonObject { { QStringLiteral("phoneNumber"), session.phoneNumber },
            { QStringLiteral("sessionInfo"), sessionInfo },
            { QStringLiteral("code"), session.code } });
    }
    co_return Response::json({ { QStringLiteral("verificationCodes"), codes } });
}

QCoro::Task<Response> IdentityToolkit::emulatorOobCodes(Request request)
{
    if (!request.fromOwner())
        co_return googleError(403, QStringLiteral("Only the administrator reads the codes sent"));
    QJsonArray codes;
    for (const auto &[code, oob] : m_oobCodes) {
        // sendOobCode files only these two types, so whatever is not VERIFY_EMAIL is a reset. The
        // mode chosen is the one emulatorAction requires for that type, and the link is relative,
        // without a host.
        const QString mode = oob.requestType == QStringLiteral("VERIFY_EMAIL")
            ? QStringLiteral("verifyEmail")
            : QStringLiteral("resetPassword");
        codes.append(QJsonObject { { QStringLiteral("email"), oob.email },
            { QStringLiteral("requestType"), oob.requestType }, { QStringLiteral("oobCode"), code },
            { QStringLiteral("oobLink"),
                QStringLiteral("/emulator/action?mode=%1&oobCode=%2").arg(mode, code) } });
    }
    co_return Response::json({ { QStringLiteral("oobCodes"), codes } });
}

QCoro::Task<Response> IdentityToolkit::emulatorClearAccounts(Request request)
{
    if (!request.fromOwner())
        co_return googleError(403, QStringLiteral("Only the administrator may clear the accounts"));
    // Phone sessions and mail codes refer to accounts by id, so they are emptied along with the
    // store.
    m_accounts.clear();
    saveAccounts();
    m_tokens.clear();
    m_phoneSessions.clear();
    m_oobCodes.clear();
    co_return Response::json({});
}

// Target of the links that emulatorOobCodes lists. A link brings no ID token; the account is found
// through the code alone.
QCoro::Task<Response> IdentityToolkit::emulatorAction(Request request)
{
    const QString mode = request.queryValue(QStringLiteral("mode"));
    auto it = m_oobCodes.find(request.queryValue(QStringLiteral("oobCode")));
    if (it == m_oobCodes.end())
        co_return identityError(QStringLiteral("INVALID_OOB_CODE"));
    Account *account = m_accounts.byId(it->second.localId);
    if (!account)
        co_return identityError(QStringLiteral("USER_NOT_FOUND"));
    // The mode in the link must agree with the type stored with the code, so editing the mode does
    // not turn a verification into a reset. A mismatch falls through to the last line and leaves
    // the code unused.
    if (mode == QStringLiteral("verifyEmail")
        && it->second.requestType == QStringLiteral("VERIFY_EMAIL")) {
        account->emailVerified = true;
        m_oobCodes.erase(it);
        saveAccounts();
        co_return Response::text(QStringLiteral("Your email has been verified."), 200);
    }
    if (mode == QStringLiteral("resetPassword")
        && it->second.requestType == QStringLiteral("PASSWORD_RESET")) {
        const QString password = request.queryValue(QStringLiteral("newPassword"));
        // Refused before the code is erased, so the same link can be tried again with a better
        // password.
        if (std::optional<Response> refused = refusedPassword(password))
            co_return std::move(*refused);
        const QString localId = account->localId;
        // Erased before the suspension: a second request with this link during the hashing finds
        // nothing, and the iterator is not used after other requests may have changed the map.
        m_oobCodes.erase(it);
        PasswordHash hash = co_await hashPassword(password, m_options.passwordIterations);
        account = m_accounts.byId(localId);
        if (!account)
            co_return identityError(QStringLiteral("USER_NOT_FOUND"));
        // The same steps as a password change in update, except that no new session starts: the
        // user signs in with the new password.
        account->password = std::move(hash);
        account->passwordUpdatedAtMs = m_clock.nowMilliseconds();
        account->validSince = m_clock.nowSeconds();
        saveAccounts();
        m_tokens.revokeSessions(localId);
        co_return Response::text(QStringLiteral("Your password has been changed."), 200);
    }
    co_return identityError(QStringLiteral("INVALID_OOB_CODE"));
}

// {"localId", "email", "password", "displayName"?, "emailVerified"?} (Bearer owner): creates or
// replaces the account with this id (the seed's demo account).
QCoro::Task<Response> IdentityToolkit::emulatorUpsertAccount(Request request)
{
    if (!request.fromOwner())
        co_return googleError(403, QStringLiteral("Only the administrator sets up accounts"));
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString localId = str(body, "localId");
    const QString email = str(body, "email").trimmed();
    const QString password = str(body, "password");
    // The helpers serve only as yes or no here; one answer covers all the faults and names the
    // limits.
    if (localId.isEmpty() || localId.size() > 128 || !isValidEmail(email)
        || refusedPassword(password) || refusedDisplayName(str(body, "displayName")))
        co_return identityError(QStringLiteral("INVALID_ARGUMENT : Give localId, a valid email, "
                                               "a password of 6 to %1 characters and a display "
                                               "name of at most %2.")
                                    .arg(kMaxPasswordLength)
                                    .arg(kMaxDisplayNameLength));
    QCoro::Task<> upserting = upsertAccount(localId, email, password, str(body, "displayName"),
        body.value(QStringLiteral("emailVerified")).toBool());
    co_await std::move(upserting);
    // Lower case, because that is how upsertAccount stores the address.
    co_return Response::json(
        { { QStringLiteral("localId"), localId }, { QStringLiteral("email"), email.toLower() } });
}

// Takes its strings by value so that they outlive the suspension. It validates nothing itself;
// emulatorUpsertAccount checks the arguments before calling it.
QCoro::Task<> IdentityToolkit::upsertAccount(
    QString localId, QString email, QString password, QString displayName, bool emailVerified)
{
    // Hashing comes first, so all the work on the store below runs without a break and no other
    // request sees a half-replaced account.
    PasswordHash hash = co_await hashPassword(password, m_options.passwordIterations);
    Account *existing = m_accounts.byEmail(email);
    if (existing && existing->localId != localId)
        m_accounts.remove(existing->localId);
    Account *account = m_accounts.byId(localId);
    // Created without a password because the hash is moved in below, in the same way for new and
    // existing accounts.
    if (!account)
        account = &m_accounts.create(email, std::nullopt, localId);
    // Only these four fields are overwritten. An account that already existed keeps the rest, such
    // as its enrolled factors and custom claims.
    account->email = email.toLower();
    account->password = std::move(hash);
    account->displayName = displayName;
    account->emailVerified = emailVerified;
    saveAccounts();
}

} // namespace kestrane::cloud
