/*
 * Checks the catalogs, and the functions that find and register them, against a table written out
 * by hand. kCoverage says for each key which translations hold it and whether the text differs
 * from English, and kTotals repeats the resulting sums per locale. The helpers turn a message into
 * comparable strings, so that two catalogs can be compared by what a user would read. The later
 * tests cover exact lookup, locale resolution and registration, with the lookup state reset around
 * each test.
 */
#include "generated/intl/messages_all.h"

#include "intl/message_lookup.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace kestrane;

namespace
{

// Which keys each translated catalog holds, in the columns da, de, de_CH, es, et, fr, it, lv:
// T a text of its own, E the English text character for character, - the key is absent.
struct CoverageRow {
    // Eight marks, one per column; the position of a mark is the index into kTranslated and
    // kTotals.
    const char *pattern;
    std::vector<const char *> keys;
};

// Keys with the same pattern share a row, and a key may stand in one row only. In "ETTTETTT" the
// first and fifth marks are E, so Danish and Estonian repeat the English text and the other six
// have their own. A key whose translation changes from English to a real text has to move to
// another row, and the english count in kTotals has to follow.
const CoverageRow kCoverage[] = {
    { "TTTTTTTT",
        { "button_archive", "button_delete", "button_done", "button_leave", "button_skip",
            "clipsToBeUploaded", "homeDays", "homeScenes", "login_login_denied",
            "login_password_reset_link_has_been_sent", "login_passwords_do_not_match_error",
            "login_repeat_password_hint", "login_reset_password_action_label",
            "login_sign_up_button", "migrateSilvermetadata_source_silverstack_unlinked_message",
            "navigationHelp", "navigationProjects", "navigationSettings", "privacy_and",
            "privacy_crash_reports_text", "privacy_crash_reports_title", "privacy_i_agree_to_the",
            "privacy_need_to_accept", "privacy_newsletter_text", "privacy_privacy_policy",
            "privacy_privacy_settings", "privacy_terms_and_conditions", "privacy_terms_title",
            "projects_archive_message", "projects_archived_on", "projects_confirmation_required",
            "projects_created_on", "projects_delete_message", "projects_delete_title",
            "projects_dropdown_archive_project", "projects_dropdown_delete_project",
            "projects_dropdown_leave_project", "projects_dropdown_restore_project",
            "projects_leave_message", "projects_leave_title", "projects_please_type_project_name",
            "projects_project_archived", "projects_project_restored",
            "projects_project_snackbar_restore_action_label", "projects_retry_message",
            "settings_active_users", "settings_aspect_ratio_title", "settings_identity_title",
            "settings_newsletter_subtitle", "settings_users_title", "web_please_download_app" } },
    { "ETTTETTT",
        { "button_cancel_cupertino", "button_cancel_material", "button_discard_cupertino",
            "button_discard_material", "button_send", "homeFolders",
            "home_link_a_silverstack_project", "home_log_out_and_show_demo_project",
            "home_no_current_projects_available", "home_refresh", "home_there_are_no_clips_yet",
            "invite_could_not_invite_user", "invite_discard_user_info", "invite_first_name",
            "invite_last_name", "invite_permissions_for_project", "invite_please_enter_a_last_name",
            "invite_please_enter_a_name", "invite_please_enter_valid_email_address",
            "invite_sending_invite_to_email", "invite_title", "jobs_hide_read_jobs",
            "jobs_offload_job", "jobs_render_job", "jobs_show_read_jobs", "jobs_title",
            "jobs_unknown_job_type", "login_no_valid_email_address", "login_password_is_too_short",
            "login_passwords_dont_match", "login_retype_password", "login_set_password_button_text",
            "permission_advanced_video_options", "permission_advanced_video_options_description",
            "permission_hidden", "permission_hidden_description", "privacy_analytics_title",
            "sort_by", "sort_by_clip_name", "sort_by_scene_info",
            "users_cant_remove_my_admin_permission" } },
    { "-TT--TT-",
        { "button_close", "button_save", "clearRating", "clip_delete_can_not_be_undone",
            "comments_video_assistant", "home_add_project", "home_open_documentation",
            "login_forgot_password", "login_request_password_reset_link_title", "mfa_retry_button",
            "mfa_retry_in_button", "settings_beta_disabled", "settings_company_active",
            "settings_company_projects", "settings_company_users", "settings_section_company",
            "settings_section_current_project", "settings_section_my_accounts",
            "setttings_beta_enabled", "setttings_company_users_active", "web_safari_not_supportet",
            "web_use_other_browser_or_download_app" } },
    { "EEEEEEET", { "button_ok_cupertino", "button_ok_material", "metadata_tc_start" } },
    { "ETTTETTE",
        { "metadata", "permission_comments_description", "permission_metadata",
            "privacy_analytics_text" } },
    { "TEEETTTT", { "privacy_newsletter_title" } },
    { "ETTTTTTT",
        { "navigationJobs", "navigationLogout", "navigationReports", "navigationSwitchProject",
            "navigationUsers", "pageReports", "permission_dailies_manager_description",
            "permission_uncircled_description", "scene_title", "search_scene_suggestion",
            "video_not_available" } },
    { "TTTTTETT", { "login", "projects_archive_title" } },
    { "ETTTEEET", { "login_email" } },
    { "ETTEETEE",
        { "login_face", "login_face_ios", "login_fingerprint", "login_fingerprint_ios",
            "metadata_source_ale_subtitle", "settings_analytics_title" } },
    { "-EE--EE-",
        { "clips_deleted", "clips_selected", "disable_button", "disabled", "enabled", "homeBins",
            "login_mfa_challenge", "logout_tooltip", "mfa_challenge_text", "mfa_disable_text",
            "mfa_disable_title", "mfa_disable_tooltip", "mfa_email_not_verified",
            "mfa_email_verification_send_tooltip", "mfa_email_verification_text",
            "mfa_email_verified", "mfa_enabled_title", "mfa_login_too_old_disable_text",
            "mfa_login_too_old_text", "mfa_login_too_old_title", "mfa_phone_number_label",
            "settings_mfa_title" } },
    { "ETTTETET",
        { "hide_uncircled_clips", "login_password", "only_uncircled_clips_in_this_view",
            "permission_uncircled", "show_uncircled_clips" } },
    { "ETTTTTTE", { "login_reason_for_biometric_authentication" } },
    { "ETTTEETT", { "login_show_demo_project", "metadata_sensor_fps" } },
    { "EEETETTT", { "invite_email", "metadata_filter" } },
    { "TTTTETTE", { "permission_comments" } },
    { "EEEEETET", { "permission_dailies_manager" } },
    { "TTTTETET", { "permission_metadata_description" } },
    { "--------",
        { "downloadClip", "permission_transfers", "permissions_download",
            "users_cantDeleteCurrentUser", "users_removed_from_project" } },
    { "ETTEETTE",
        { "api_contact_text", "api_intro_text", "metadata_source_silverstack_title",
            "metadata_tint", "migrateSilvermetadata_source_silverstack_migrate_button",
            "settings_analytics_subtitle", "settings_change_password_title",
            "settings_crash_reports_subtitle", "settings_crash_reports_title",
            "settings_downloader_destination_title", "settings_downloader_enabled_title",
            "settings_hasToBeChangedInSilverstack", "settings_project_client_aspect_ratio_title",
            "settings_project_client_edit_title", "settings_project_client_metadata_source_title",
            "settings_project_client_title", "settings_project_name_edit_title",
            "settings_section_metadata", "settings_section_project", "settings_section_security",
            "settings_section_user", "settings_security_add_watermark_title",
            "settings_security_require_2FA_title", "settings_title",
            "settings_uploader_enabled_title", "snackbar_undo_action" } },
    { "EEEEEEEE",
        { "metadata_fstop", "metadata_iso", "metadata_source_ale_title",
            "metadata_source_silverstack_locked_to_machine", "metadata_tstop",
            "settings_api_change_title", "settings_metadata_api_title", "settings_section_Uploader",
            "settings_section_downloader" } },
    { "-EE--TE-", { "settings_beta_title", "settings_section_app" } },
    { "ETTEEEEE",
        { "settings_downloader_enable_avid_bins_title", "settings_uploader_watchfolder_title" } },
    { "ETTEEETE", { "settings_metadata_source_title", "settings_project_client_field_hint" } },
    { "EEEEETTE",
        { "comments_script_supervisor", "settings_newsletter_title",
            "settings_project_name_field_hint", "settings_project_name_title" } },
    { "TTTTTTET", { "settings_password_title" } },
    { "-EE--ET-", { "settings_section_version" } },
    { "TTTTTEET", { "job_verify_job", "jobs_relink_job" } },
    { "TTTEETET", { "jobs_copy_job" } },
    { "ETTEEEET", { "jobs_upload_job" } },
    { "TTTETEET", { "clipCount" } },
    { "TTTTETTT",
        { "clip_detail_comments", "comments_add_comment", "metadata_duration", "metadata_file_size",
            "metadata_lens" } },
    { "-TT--EE-", { "clips_delete" } },
    { "TTTEETEE", { "metadata_focal_length", "metadata_focus_distance" } },
    { "EEEEETEE", { "metadata_nd_filter" } },
    { "TTTEEETT", { "metadata_shutter" } },
    { "TTTTEETT", { "metadata_white_point" } },
    { "EEETEEEE", { "sort_by_timecode" } },
};

// The order has to match the columns of kCoverage and the rows of kTotals, as all three are read
// with one index. English is left out because it is the reference the others are compared with.
const char *const kTranslated[] = { "da", "de", "de_CH", "es", "et", "fr", "it", "lv" };

struct Totals {
    const char *locale;
    // The number of keys marked T or E in the locale's column.
    int held;
    // The number marked E alone, so held less english gives the texts of the locale's own: 193 -
    // 123 = 70 for Danish.
    int english;
};
// Of the 246 keys, five are absent from every translation, which leaves 241 for de, de_CH, fr and
// it. Another 48 are absent from da, es, et and lv, which leaves 193 there. A new key changes held
// for each locale that receives it.
const Totals kTotals[]
    = { { "da", 193, 123 }, { "de", 241, 47 }, { "de_CH", 241, 47 }, { "es", 193, 61 },
          { "et", 193, 123 }, { "fr", 241, 52 }, { "it", 241, 63 }, { "lv", 193, 59 } };

// The set puts the keys in QString order, which compares character codes, so capitals come before
// small letters: "settings_section_Uploader" stands before "settings_section_app". The lists
// compared with this result must be in the same order.
QStringList sortedKeys(std::set<QString> keys)
{
    return QStringList(keys.begin(), keys.end());
}

// What a user sees of the key: its text for sample arguments, or its three plural forms.
QStringList rendering(const intl::MessageCatalog &catalog, const QString &key)
{
    // The key must be in the catalog, since neither this pointer nor the result of format is
    // checked before use.
    const intl::Message *message = catalog.find(key);
    if (message->kind() != intl::Message::Kind::Plural) {
        // Each argument is filled with its own name in angle brackets, so an argument called email
        // reads "<email>". Two renderings are then equal only if the arguments also stand in the
        // same places of the text.
        QVariantList args;
        for (const QString &name : message->argumentNames())
            args.append(QStringLiteral("<%1>").arg(name));
        return { *catalog.format(key, args, QStringLiteral("en")) };
    }
    QStringList forms;
    // The counts stand for the zero, the singular and the general form. The same locale name "en"
    // is passed for every catalog, so a difference between two results comes from the catalogs and
    // not from this argument.
    for (int count : { 0, 1, 7 })
        forms.append(*catalog.format(key, { count }, QStringLiteral("en")));
    return forms;
}

QStringList usedArguments(const intl::Message &message)
{
    // Collects the arguments over all templates of the message, because a single plural form may
    // leave the number out, as "1 clip" does, while another form shows it.
    std::set<QString> used;
    for (const intl::MessageTemplate *t : message.templates()) {
        for (const QString &name : t->usedArguments(message.argumentNames()))
            used.insert(name);
    }
    return sortedKeys(used);
}

// The message lookup is state of the whole process, so it is cleared both before and after each
// test. The catalogs that findExact has cached are not part of that reset and stay loaded from one
// test to the next.
class MessagesAllTest : public ::testing::Test
{
protected:
    void SetUp() override { intl::resetForTesting(); }
    void TearDown() override { intl::resetForTesting(); }
};

} // namespace

TEST_F(MessagesAllTest, EnglishCatalogHoldsEveryKey)
{
    const intl::MessageCatalog *english = messages::findExact(QStringLiteral("en"));
    // The test has to stop here on null, because the catalog is dereferenced below.
    ASSERT_NE(english, nullptr);
    std::set<QString> all;
    for (const CoverageRow &row : kCoverage) {
        for (const char *key : row.keys)
            EXPECT_TRUE(all.insert(QString::fromLatin1(key)).second) << key;
    }
    EXPECT_EQ(all.size(), 246u);
    // Comparing the whole lists catches both directions: a key missing from the catalog and a key
    // the table does not know.
    EXPECT_EQ(english->keys(), sortedKeys(all));
}

TEST_F(MessagesAllTest, EveryCatalogHoldsExactlyItsKeysWithTheEnglishArguments)
{
    const intl::MessageCatalog *english = messages::findExact(QStringLiteral("en"));
    ASSERT_NE(english, nullptr);
    // The bound is the length of kTranslated, of kTotals and of each pattern; a new translation
    // needs an entry in all three and a higher bound.
    for (int column = 0; column < 8; ++column) {
        const QString locale = QString::fromLatin1(kTranslated[column]);
        SCOPED_TRACE(locale.toStdString());
        const intl::MessageCatalog *catalog = messages::findExact(locale);
        ASSERT_NE(catalog, nullptr);
        EXPECT_EQ(catalog->localeName(), locale);

        std::set<QString> expected;
        int englishValues = 0;
        for (const CoverageRow &row : kCoverage) {
            const char mark = row.pattern[column];
            for (const char *k : row.keys) {
                const QString key = QString::fromLatin1(k);
                SCOPED_TRACE(k);
                // An absent key must give null rather than an English text. It is skipped before
                // it enters expected, so it does not count towards held either.
                if (mark == '-') {
                    EXPECT_EQ(catalog->find(key), nullptr);
                    continue;
                }
                expected.insert(key);
                const intl::Message *message = catalog->find(key);
                // A failed ASSERT leaves the whole test function, so the remaining keys and
                // locales go unchecked after a missing key.
                ASSERT_NE(message, nullptr);
                const intl::Message *reference = english->find(key);
                // The kinds have to agree for the renderings to be comparable: a plural gives
                // three strings and any other message gives one.
                EXPECT_EQ(message->kind(), reference->kind());
                EXPECT_EQ(message->argumentNames(), reference->argumentNames());
                // Equal argument names only show that the same arguments are declared; this line
                // finds a translation whose text drops one of them.
                EXPECT_EQ(usedArguments(*message), usedArguments(*reference));
                // For E every rendered string must equal the English one. For T the lists need
                // only differ somewhere, so a plural passes as soon as one of its three forms is
                // translated.
                if (mark == 'E') {
                    ++englishValues;
                    EXPECT_EQ(rendering(*catalog, key), rendering(*english, key));
                } else {
                    EXPECT_NE(rendering(*catalog, key), rendering(*english, key));
                }
            }
        }
        // The loop above asks only for keys in the table, so a surplus key in the catalog shows up
        // here.
        EXPECT_EQ(catalog->keys(), sortedKeys(expected));
        // These sums guard the table itself: a mark altered together with a catalog would pass the
        // checks above but change a total.
        EXPECT_EQ(int(expected.size()), kTotals[column].held);
        EXPECT_EQ(englishValues, kTotals[column].english);
    }
}

TEST_F(MessagesAllTest, FindsCatalogsByExactName)
{
    for (const QString &name : messages::catalogLocaleNames()) {
        ASSERT_NE(messages::findExact(name), nullptr) << name.toStdString();
        EXPECT_EQ(messages::findExact(name)->localeName(), name);
        EXPECT_TRUE(messages::messagesExistFor(name));
    }
    // findExact does not adapt a name: a hyphen, different case, an added country, an unknown
    // language and an empty name are all refused, even where resolution would find a catalog.
    for (const char *name : { "de-CH", "DE", "de_ch", "en_US", "pt", "" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(messages::findExact(QString::fromLatin1(name)), nullptr);
        EXPECT_FALSE(messages::messagesExistFor(QString::fromLatin1(name)));
    }
    // The pointers can be compared because findExact returns the same cached object on each call.
    // "de_AT" has no catalog of its own and falls back to "de".
    EXPECT_EQ(messages::findGeneratedMessagesFor(QStringLiteral("de_AT")),
        messages::findExact(QStringLiteral("de")));
    // A regional name with its own catalog must not be reduced to the language alone.
    EXPECT_EQ(messages::findGeneratedMessagesFor(QStringLiteral("de_CH")),
        messages::findExact(QStringLiteral("de_CH")));
    // Neither "pt_BR" nor "pt" is in the registry, and English is not put in their place.
    EXPECT_EQ(messages::findGeneratedMessagesFor(QStringLiteral("pt_BR")), nullptr);
}

TEST_F(MessagesAllTest, InitializeMessagesResolvesTheLocaleName)
{
    struct Case {
        const char *name;
        bool result;
        std::vector<const char *> registered; // names that then have a catalog
    };
    // Resolution accepts what exact lookup refuses: "de-CH" reaches "de_CH", and "en_US" falls
    // back to "en". "pt_BR" and "C" match nothing.
    const Case cases[] = {
        { "de_CH", true, { "de_CH" } },
        { "de_AT", true, { "de" } },
        { "de-CH", true, { "de_CH" } },
        { "en_US", true, { "en" } },
        { "lv", true, { "lv" } },
        { "pt_BR", false, {} },
        { "C", false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty lookup; otherwise a locale registered by an earlier case
        // would make the checks for "pt_BR" and "C" fail.
        intl::resetForTesting();
        // waitFor blocks until the coroutine has finished, so its registration is complete before
        // the checks that follow.
        EXPECT_EQ(
            QCoro::waitFor(messages::initializeMessages(QString::fromLatin1(c.name))), c.result);
        // The lookup's state mirrors the result because initializeMessages returns false before it
        // gets to installing one.
        EXPECT_EQ(intl::messageLookupInstalled(), c.result);
        for (const char *name : c.registered)
            EXPECT_TRUE(intl::localeExists(QString::fromLatin1(name))) << name;
        // A refused name must leave no trace, so all nine names are tried, not just the one asked
        // for.
        if (!c.result) {
            for (const QString &name : messages::catalogLocaleNames())
                EXPECT_FALSE(intl::localeExists(name));
        }
    }
    // The German catalog stays out when Swiss German is registered.
    intl::resetForTesting();
    QCoro::waitFor(messages::initializeMessages(QStringLiteral("de_CH")));
    EXPECT_FALSE(intl::localeExists(QStringLiteral("de")));
}
