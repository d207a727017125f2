// Written by generate_l10n.py from intl/messages_en.json; do not edit.
#include "generated/l10n/l10n.h"

#include "generated/intl/messages_all.h"
#include "intl/message_lookup.h"

namespace kestrane::l10n
{

QString S::api_contact_text() const
{
    return intl::message(
        QString(QStringLiteral("Contact us at ") + messages::supportContactAddress()
            + QStringLiteral(" to get help on usage and discuss improvements of the API.")),
        QStringLiteral("api_contact_text"));
}

QString S::api_intro_text() const
{
    return intl::message(QStringLiteral("Create new tokens by clicking the (+) button."),
        QStringLiteral("api_intro_text"));
}

QString S::button_archive() const
{
    return intl::message(QStringLiteral("ARCHIVE"), QStringLiteral("button_archive"));
}

QString S::button_cancel_cupertino() const
{
    return intl::message(QStringLiteral("Cancel"), QStringLiteral("button_cancel_cupertino"));
}

QString S::button_cancel_material() const
{
    return intl::message(QStringLiteral("CANCEL"), QStringLiteral("button_cancel_material"));
}

QString S::button_close() const
{
    return intl::message(QStringLiteral("Close"), QStringLiteral("button_close"));
}

QString S::button_delete() const
{
    return intl::message(QStringLiteral("Delete"), QStringLiteral("button_delete"));
}

QString S::button_discard_cupertino() const
{
    return intl::message(QStringLiteral("Discard"), QStringLiteral("button_discard_cupertino"));
}

QString S::button_done() const
{
    return intl::message(QStringLiteral("Done"), QStringLiteral("button_done"));
}

QString S::button_leave() const
{
    return intl::message(QStringLiteral("LEAVE"), QStringLiteral("button_leave"));
}

QString S::button_ok_cupertino() const
{
    return intl::message(QStringLiteral("Ok"), QStringLiteral("button_ok_cupertino"));
}

QString S::button_ok_material() const
{
    return intl::message(QStringLiteral("OK"), QStringLiteral("button_ok_material"));
}

QString S::button_save() const
{
    return intl::message(QStringLiteral("Save"), QStringLiteral("button_save"));
}

QString S::button_send() const
{
    return intl::message(QStringLiteral("SEND"), QStringLiteral("button_send"));
}

QString S::button_skip() const
{
    return intl::message(QStringLiteral("Skip"), QStringLiteral("button_skip"));
}

QString S::clearRating() const
{
    return intl::message(QStringLiteral("Clear rating"), QStringLiteral("clearRating"));
}

QString S::clipCount(int count) const
{
    return intl::plural(count, QStringLiteral("clipCount"), QStringLiteral("1 clip"),
        QString(QString::number(count) + QStringLiteral(" clips")),
        std::optional<QString>(QString()));
}

QString S::clip_delete_can_not_be_undone() const
{
    return intl::message(
        QStringLiteral("This can not be undone!"), QStringLiteral("clip_delete_can_not_be_undone"));
}

QString S::clip_detail_comments() const
{
    return intl::message(QStringLiteral("Comments"), QStringLiteral("clip_detail_comments"));
}

QString S::clipsToBeUploaded(int count) const
{
    return intl::plural(count, QStringLiteral("clipsToBeUploaded"),
        QStringLiteral("1 clip to be uploaded:"),
        QString(QString::number(count) + QStringLiteral(" clips to be uploaded:")),
        std::optional<QString>(QString()));
}

QString S::clips_delete(int count) const
{
    return intl::plural(count, QStringLiteral("clips_delete"), QStringLiteral("Delete 1 clip?"),
        QString(QStringLiteral("Delete ") + QString::number(count) + QStringLiteral(" clips?")),
        std::optional<QString>(QStringLiteral("Delete 0 clips?")));
}

QString S::clips_deleted(int count) const
{
    return intl::plural(count, QStringLiteral("clips_deleted"), QStringLiteral("1 clip deleted"),
        QString(QString::number(count) + QStringLiteral(" clips deleted")),
        std::optional<QString>(QStringLiteral("0 clips deleted")));
}

QString S::clips_selected(int count) const
{
    return intl::plural(count, QStringLiteral("clips_selected"),
        QStringLiteral("1 clip selected.."),
        QString(QString::number(count) + QStringLiteral(" clips selected..")),
        std::optional<QString>(QStringLiteral("0 clips selected..")));
}

QString S::comments_add_comment() const
{
    return intl::message(QStringLiteral("Add comment"), QStringLiteral("comments_add_comment"));
}

QString S::comments_script_supervisor() const
{
    return intl::message(
        QStringLiteral("Script Supervisor"), QStringLiteral("comments_script_supervisor"));
}

QString S::comments_video_assistant() const
{
    return intl::message(
        QStringLiteral("Video Assistant"), QStringLiteral("comments_video_assistant"));
}

QString S::disable_button() const
{
    return intl::message(QStringLiteral("Disable"), QStringLiteral("disable_button"));
}

QString S::disabled() const
{
    return intl::message(QStringLiteral("Disabled"), QStringLiteral("disabled"));
}

QString S::downloadClip() const
{
    return intl::message(QStringLiteral("Download clip"), QStringLiteral("downloadClip"));
}

QString S::enabled() const
{
    return intl::message(QStringLiteral("Enabled"), QStringLiteral("enabled"));
}

QString S::homeBins() const
{
    return intl::message(QStringLiteral("Bins"), QStringLiteral("homeBins"));
}

QString S::homeDays() const
{
    return intl::message(QStringLiteral("Days"), QStringLiteral("homeDays"));
}

QString S::homeScenes() const
{
    return intl::message(QStringLiteral("Scenes"), QStringLiteral("homeScenes"));
}

QString S::home_add_project() const
{
    return intl::message(QStringLiteral("Add project"), QStringLiteral("home_add_project"));
}

QString S::home_log_out_and_show_demo_project() const
{
    return intl::message(QStringLiteral("Log out & show demo project"),
        QStringLiteral("home_log_out_and_show_demo_project"));
}

QString S::home_no_current_projects_available() const
{
    return intl::message(QStringLiteral("No current projects available."),
        QStringLiteral("home_no_current_projects_available"));
}

QString S::home_open_documentation() const
{
    return intl::message(
        QStringLiteral("Open documentation"), QStringLiteral("home_open_documentation"));
}

QString S::home_there_are_no_clips_yet() const
{
    return intl::message(
        QStringLiteral("There are no clips yet"), QStringLiteral("home_there_are_no_clips_yet"));
}

QString S::invite_could_not_invite_user() const
{
    return intl::message(
        QStringLiteral("Could not invite user"), QStringLiteral("invite_could_not_invite_user"));
}

QString S::invite_discard_user_info() const
{
    return intl::message(
        QStringLiteral("Discard user info?"), QStringLiteral("invite_discard_user_info"));
}

QString S::invite_email() const
{
    return intl::message(QStringLiteral("E-Mail"), QStringLiteral("invite_email"));
}

QString S::invite_first_name() const
{
    return intl::message(QStringLiteral("First name"), QStringLiteral("invite_first_name"));
}

QString S::invite_last_name() const
{
    return intl::message(QStringLiteral("Last name"), QStringLiteral("invite_last_name"));
}

QString S::invite_permissions_for_project(const QString &projectName) const
{
    return intl::message(QString(QStringLiteral("Permissions for ") + projectName),
        QStringLiteral("invite_permissions_for_project"), { projectName });
}

QString S::invite_please_enter_a_last_name() const
{
    return intl::message(QStringLiteral("Please enter a last name"),
        QStringLiteral("invite_please_enter_a_last_name"));
}

QString S::invite_please_enter_a_name() const
{
    return intl::message(
        QStringLiteral("Please enter a name"), QStringLiteral("invite_please_enter_a_name"));
}

QString S::invite_please_enter_valid_email_address() const
{
    return intl::message(QStringLiteral("Please enter valid email address"),
        QStringLiteral("invite_please_enter_valid_email_address"));
}

QString S::invite_sending_invite_to_email(const QString &email) const
{
    return intl::message(QString(QStringLiteral("Sending invite to ") + email),
        QStringLiteral("invite_sending_invite_to_email"), { email });
}

QString S::invite_title() const
{
    return intl::message(QStringLiteral("Invite user"), QStringLiteral("invite_title"));
}

QString S::job_verify_job() const
{
    return intl::message(QStringLiteral("Verify job"), QStringLiteral("job_verify_job"));
}

QString S::jobs_copy_job() const
{
    return intl::message(QStringLiteral("Copy job"), QStringLiteral("jobs_copy_job"));
}

QString S::jobs_hide_read_jobs() const
{
    return intl::message(QStringLiteral("Hide read jobs"), QStringLiteral("jobs_hide_read_jobs"));
}

QString S::jobs_offload_job() const
{
    return intl::message(QStringLiteral("Offload job"), QStringLiteral("jobs_offload_job"));
}

QString S::jobs_relink_job() const
{
    return intl::message(QStringLiteral("Relink job"), QStringLiteral("jobs_relink_job"));
}

QString S::jobs_render_job() const
{
    return intl::message(QStringLiteral("Render job"), QStringLiteral("jobs_render_job"));
}

QString S::jobs_show_read_jobs() const
{
    return intl::message(QStringLiteral("Show read jobs"), QStringLiteral("jobs_show_read_jobs"));
}

QString S::jobs_title() const
{
    return intl::message(QStringLiteral("Jobs"), QStringLiteral("jobs_title"));
}

QString S::jobs_unknown_job_type() const
{
    return intl::message(
        QStringLiteral("Unknown job type"), QStringLiteral("jobs_unknown_job_type"));
}

QString S::jobs_upload_job() const
{
    return intl::message(QStringLiteral("Upload job"), QStringLiteral("jobs_upload_job"));
}

QString S::login() const
{
    return intl::message(QStringLiteral("LOGIN"), QStringLiteral("login"));
}

QString S::login_email() const
{
    return intl::message(QStringLiteral("E-mail"), QStringLiteral("login_email"));
}

QString S::login_face() const
{
    return intl::message(
        QStringLiteral("Log in with face recognition"), QStringLiteral("login_face"));
}

QString S::login_face_ios() const
{
    return intl::message(QStringLiteral("Sign in with Face ID"), QStringLiteral("login_face_ios"));
}

QString S::login_fingerprint() const
{
    return intl::message(
        QStringLiteral("Log in with fingerprint"), QStringLiteral("login_fingerprint"));
}

QString S::login_fingerprint_ios() const
{
    return intl::message(
        QStringLiteral("Sign in with Touch ID"), QStringLiteral("login_fingerprint_ios"));
}

QString S::login_forgot_password() const
{
    return intl::message(
        QStringLiteral("Forgot password?"), QStringLiteral("login_forgot_password"));
}

QString S::login_login_denied() const
{
    return intl::message(QStringLiteral("Login denied"), QStringLiteral("login_login_denied"));
}

QString S::login_mfa_challenge(const QString &phoneHint) const
{
    return intl::message(
        QString(QStringLiteral("Enter the code sent to ") + phoneHint + QStringLiteral(".")),
        QStringLiteral("login_mfa_challenge"), { phoneHint });
}

QString S::login_no_valid_email_address() const
{
    return intl::message(
        QStringLiteral("No valid e-mail address"), QStringLiteral("login_no_valid_email_address"));
}

QString S::login_password() const
{
    return intl::message(QStringLiteral("Password"), QStringLiteral("login_password"));
}

QString S::login_password_is_too_short() const
{
    return intl::message(
        QStringLiteral("Password is too short"), QStringLiteral("login_password_is_too_short"));
}

QString S::login_password_reset_link_has_been_sent(const QString &email) const
{
    return intl::message(QString(QStringLiteral("A password reset link has been sent to ") + email
                             + QStringLiteral(".")),
        QStringLiteral("login_password_reset_link_has_been_sent"), { email });
}

QString S::login_passwords_do_not_match_error() const
{
    return intl::message(QStringLiteral("Passwords do not match"),
        QStringLiteral("login_passwords_do_not_match_error"));
}

QString S::login_passwords_dont_match() const
{
    return intl::message(
        QStringLiteral("Passwords don't match"), QStringLiteral("login_passwords_dont_match"));
}

QString S::login_reason_for_biometric_authentication() const
{
    return intl::message(QStringLiteral("Please authenticate yourself"),
        QStringLiteral("login_reason_for_biometric_authentication"));
}

QString S::login_request_password_reset_link_title() const
{
    return intl::message(QStringLiteral("Request a password reset"),
        QStringLiteral("login_request_password_reset_link_title"));
}

QString S::login_reset_password_action_label() const
{
    return intl::message(
        QStringLiteral("Reset password"), QStringLiteral("login_reset_password_action_label"));
}

QString S::login_retype_password() const
{
    return intl::message(
        QStringLiteral("Retype password"), QStringLiteral("login_retype_password"));
}

QString S::login_show_demo_project() const
{
    return intl::message(
        QStringLiteral("Show demo project"), QStringLiteral("login_show_demo_project"));
}

QString S::login_sign_up_button() const
{
    return intl::message(QStringLiteral("Sign up"), QStringLiteral("login_sign_up_button"));
}

QString S::logout_tooltip() const
{
    return intl::message(QStringLiteral("Logout"), QStringLiteral("logout_tooltip"));
}

QString S::metadata() const
{
    return intl::message(QStringLiteral("Metadata"), QStringLiteral("metadata"));
}

QString S::metadata_duration() const
{
    return intl::message(QStringLiteral("Duration"), QStringLiteral("metadata_duration"));
}

QString S::metadata_file_size() const
{
    return intl::message(QStringLiteral("File size"), QStringLiteral("metadata_file_size"));
}

QString S::metadata_filter() const
{
    return intl::message(QStringLiteral("Filter"), QStringLiteral("metadata_filter"));
}

QString S::metadata_focal_length() const
{
    return intl::message(QStringLiteral("Focal Length"), QStringLiteral("metadata_focal_length"));
}

QString S::metadata_focus_distance() const
{
    return intl::message(
        QStringLiteral("Focus Distance"), QStringLiteral("metadata_focus_distance"));
}

QString S::metadata_fstop() const
{
    return intl::message(QStringLiteral("F-Stop"), QStringLiteral("metadata_fstop"));
}

QString S::metadata_iso() const
{
    return intl::message(QStringLiteral("ISO"), QStringLiteral("metadata_iso"));
}

QString S::metadata_lens() const
{
    return intl::message(QStringLiteral("Lens"), QStringLiteral("metadata_lens"));
}

QString S::metadata_nd_filter() const
{
    return intl::message(QStringLiteral("ND Filter"), QStringLiteral("metadata_nd_filter"));
}

QString S::metadata_sensor_fps() const
{
    return intl::message(QStringLiteral("Sensor FPS"), QStringLiteral("metadata_sensor_fps"));
}

QString S::metadata_shutter() const
{
    return intl::message(QStringLiteral("Shutter"), QStringLiteral("metadata_shutter"));
}

QString S::metadata_source_ale_subtitle() const
{
    return intl::message(QStringLiteral("Upload .ale files to update clip metadata."),
        QStringLiteral("metadata_source_ale_subtitle"));
}

QString S::metadata_source_ale_title() const
{
    return intl::message(QStringLiteral("ALE"), QStringLiteral("metadata_source_ale_title"));
}

QString S::metadata_source_silverstack_locked_to_machine() const
{
    return intl::message(QStringLiteral("Silverstack locked to machine"),
        QStringLiteral("metadata_source_silverstack_locked_to_machine"));
}

QString S::metadata_source_silverstack_title() const
{
    return intl::message(QStringLiteral("Silverstack Project ID"),
        QStringLiteral("metadata_source_silverstack_title"));
}

QString S::metadata_tc_start() const
{
    return intl::message(QStringLiteral("TC Start"), QStringLiteral("metadata_tc_start"));
}

QString S::metadata_tint() const
{
    return intl::message(QStringLiteral("Tint"), QStringLiteral("metadata_tint"));
}

QString S::metadata_tstop() const
{
    return intl::message(QStringLiteral("T-Stop"), QStringLiteral("metadata_tstop"));
}

QString S::metadata_white_point() const
{
    return intl::message(QStringLiteral("White point"), QStringLiteral("metadata_white_point"));
}

QString S::mfa_challenge_text(const QString &phoneNumber) const
{
    return intl::message(
        QString(QStringLiteral("Enter the code sent to ") + phoneNumber
            + QStringLiteral(". You will be logged out after entering the correct code.")),
        QStringLiteral("mfa_challenge_text"), { phoneNumber });
}

QString S::mfa_disable_text() const
{
    return intl::message(QStringLiteral("Are you sure you want to disable MFA? You will be logged "
                                        "out immediately after disabling."),
        QStringLiteral("mfa_disable_text"));
}

QString S::mfa_disable_title() const
{
    return intl::message(QStringLiteral("Disable MFA"), QStringLiteral("mfa_disable_title"));
}

QString S::mfa_disable_tooltip() const
{
    return intl::message(QStringLiteral("Disable MFA"), QStringLiteral("mfa_disable_tooltip"));
}

QString S::mfa_email_not_verified() const
{
    return intl::message(
        QStringLiteral("Email Not Verified"), QStringLiteral("mfa_email_not_verified"));
}

QString S::mfa_email_verification_send_tooltip() const
{
    return intl::message(
        QStringLiteral("Verify Email"), QStringLiteral("mfa_email_verification_send_tooltip"));
}

QString S::mfa_email_verification_text() const
{
    return intl::message(QStringLiteral("You must verify your email before enabling MFA."),
        QStringLiteral("mfa_email_verification_text"));
}

QString S::mfa_email_verified() const
{
    return intl::message(QStringLiteral("Email Verified"), QStringLiteral("mfa_email_verified"));
}

QString S::mfa_enabled_title() const
{
    return intl::message(QStringLiteral("MFA Enabled"), QStringLiteral("mfa_enabled_title"));
}

QString S::mfa_login_too_old_disable_text() const
{
    return intl::message(QStringLiteral("You must login again before disabling MFA."),
        QStringLiteral("mfa_login_too_old_disable_text"));
}

QString S::mfa_login_too_old_text() const
{
    return intl::message(QStringLiteral("You must login again before enabling MFA."),
        QStringLiteral("mfa_login_too_old_text"));
}

QString S::mfa_login_too_old_title() const
{
    return intl::message(
        QStringLiteral("Login is too old"), QStringLiteral("mfa_login_too_old_title"));
}

QString S::mfa_phone_number_label() const
{
    return intl::message(QStringLiteral("Phone Number"), QStringLiteral("mfa_phone_number_label"));
}

QString S::mfa_retry_button() const
{
    return intl::message(QStringLiteral("Resend"), QStringLiteral("mfa_retry_button"));
}

QString S::mfa_retry_in_button(int seconds) const
{
    return intl::message(
        QString(QStringLiteral("Resend in ") + QString::number(seconds) + QStringLiteral("s")),
        QStringLiteral("mfa_retry_in_button"), { seconds });
}

QString S::migrateSilvermetadata_source_silverstack_migrate_button() const
{
    return intl::message(QStringLiteral("Migrate Silverstack"),
        QStringLiteral("migrateSilvermetadata_source_silverstack_migrate_button"));
}

QString S::migrateSilvermetadata_source_silverstack_unlinked_message() const
{
    return intl::message(QStringLiteral("The machine has been unlinked"),
        QStringLiteral("migrateSilvermetadata_source_silverstack_unlinked_message"));
}

QString S::navigationHelp() const
{
    return intl::message(QStringLiteral("Help"), QStringLiteral("navigationHelp"));
}

QString S::navigationJobs() const
{
    return intl::message(QStringLiteral("Jobs"), QStringLiteral("navigationJobs"));
}

QString S::navigationLogout() const
{
    return intl::message(QStringLiteral("Logout"), QStringLiteral("navigationLogout"));
}

QString S::navigationProjects() const
{
    return intl::message(QStringLiteral("Projects"), QStringLiteral("navigationProjects"));
}

QString S::navigationReports() const
{
    return intl::message(QStringLiteral("Reports"), QStringLiteral("navigationReports"));
}

QString S::navigationSettings() const
{
    return intl::message(QStringLiteral("Settings"), QStringLiteral("navigationSettings"));
}

QString S::pageReports() const
{
    return intl::message(QStringLiteral("Reports"), QStringLiteral("pageReports"));
}

QString S::permission_advanced_video_options() const
{
    return intl::message(QStringLiteral("Advanced video options"),
        QStringLiteral("permission_advanced_video_options"));
}

QString S::permission_advanced_video_options_description() const
{
    return intl::message(QStringLiteral("Allow to set advanced video replay options"),
        QStringLiteral("permission_advanced_video_options_description"));
}

QString S::permission_comments() const
{
    return intl::message(QStringLiteral("Comments"), QStringLiteral("permission_comments"));
}

QString S::permission_comments_description() const
{
    return intl::message(QStringLiteral("Allows to add comments"),
        QStringLiteral("permission_comments_description"));
}

QString S::permission_dailies_manager() const
{
    return intl::message(
        QStringLiteral("Dailies Manager"), QStringLiteral("permission_dailies_manager"));
}

QString S::permission_dailies_manager_description() const
{
    return intl::message(
        QStringLiteral(
            "Allows to configure and invite users, change project settings, delete project"),
        QStringLiteral("permission_dailies_manager_description"));
}

QString S::permission_hidden() const
{
    return intl::message(QStringLiteral("Hidden"), QStringLiteral("permission_hidden"));
}

QString S::permission_hidden_description() const
{
    return intl::message(QStringLiteral("Allows to view clips with 'hidden' tag"),
        QStringLiteral("permission_hidden_description"));
}

QString S::permission_metadata() const
{
    return intl::message(QStringLiteral("Metadata"), QStringLiteral("permission_metadata"));
}

QString S::permission_metadata_description() const
{
    return intl::message(QStringLiteral("See script supervisor metadata (comments, rating,..)"),
        QStringLiteral("permission_metadata_description"));
}

QString S::permission_transfers() const
{
    return intl::message(QStringLiteral("Transfers"), QStringLiteral("permission_transfers"));
}

QString S::permission_uncircled() const
{
    return intl::message(QStringLiteral("Uncircled"), QStringLiteral("permission_uncircled"));
}

QString S::permission_uncircled_description() const
{
    return intl::message(QStringLiteral("Allows to see uncircled takes"),
        QStringLiteral("permission_uncircled_description"));
}

QString S::permissions_download() const
{
    return intl::message(QStringLiteral("Download"), QStringLiteral("permissions_download"));
}

QString S::privacy_analytics_text() const
{
    return intl::message(QStringLiteral("Help us understand how our users use the app."),
        QStringLiteral("privacy_analytics_text"));
}

QString S::privacy_analytics_title() const
{
    return intl::message(QStringLiteral("Analytics"), QStringLiteral("privacy_analytics_title"));
}

QString S::privacy_and() const
{
    return intl::message(QStringLiteral("and the"), QStringLiteral("privacy_and"));
}

QString S::privacy_crash_reports_text() const
{
    return intl::message(
        QStringLiteral("Send anonymous crash reports so we can fix issues faster."),
        QStringLiteral("privacy_crash_reports_text"));
}

QString S::privacy_crash_reports_title() const
{
    return intl::message(
        QStringLiteral("Crash reports"), QStringLiteral("privacy_crash_reports_title"));
}

QString S::privacy_i_agree_to_the() const
{
    return intl::message(
        QStringLiteral("I agree to the"), QStringLiteral("privacy_i_agree_to_the"));
}

QString S::privacy_need_to_accept() const
{
    return intl::message(QStringLiteral("You need to accept the terms first"),
        QStringLiteral("privacy_need_to_accept"));
}

QString S::privacy_newsletter_text() const
{
    return intl::message(QStringLiteral("Get the latest news about KESTRANE (max 4 mails a year)."),
        QStringLiteral("privacy_newsletter_text"));
}

QString S::privacy_newsletter_title() const
{
    return intl::message(QStringLiteral("Newsletter"), QStringLiteral("privacy_newsletter_title"));
}

QString S::privacy_privacy_policy() const
{
    return intl::message(
        QStringLiteral("Privacy Policy"), QStringLiteral("privacy_privacy_policy"));
}

QString S::privacy_privacy_settings() const
{
    return intl::message(
        QStringLiteral("Privacy Settings"), QStringLiteral("privacy_privacy_settings"));
}

QString S::privacy_terms_and_conditions() const
{
    return intl::message(
        QStringLiteral("Terms & Conditions"), QStringLiteral("privacy_terms_and_conditions"));
}

QString S::privacy_terms_title() const
{
    return intl::message(QStringLiteral("Terms*"), QStringLiteral("privacy_terms_title"));
}

QString S::projects_archive_message() const
{
    return intl::message(
        QStringLiteral("By entering the project name, you confirm to archive this project."),
        QStringLiteral("projects_archive_message"));
}

QString S::projects_archive_title(const QString &projectName) const
{
    return intl::message(QString(QStringLiteral("Archive '") + projectName + QStringLiteral("'")),
        QStringLiteral("projects_archive_title"), { projectName });
}

QString S::projects_archived_on(const QString &date) const
{
    return intl::message(QString(QStringLiteral("Archived on ") + date),
        QStringLiteral("projects_archived_on"), { date });
}

QString S::projects_confirmation_required() const
{
    return intl::message(
        QStringLiteral("Confirmation required"), QStringLiteral("projects_confirmation_required"));
}

QString S::projects_created_on(const QString &date) const
{
    return intl::message(QString(QStringLiteral("Created on ") + date),
        QStringLiteral("projects_created_on"), { date });
}

QString S::projects_delete_message() const
{
    return intl::message(QStringLiteral("By entering the project name, you confirm to DELETE this "
                                        "project. This can not be undone!"),
        QStringLiteral("projects_delete_message"));
}

QString S::projects_delete_title(const QString &projectName) const
{
    return intl::message(QString(QStringLiteral("Delete '") + projectName + QStringLiteral("'")),
        QStringLiteral("projects_delete_title"), { projectName });
}

QString S::projects_dropdown_archive_project() const
{
    return intl::message(
        QStringLiteral("Archive project"), QStringLiteral("projects_dropdown_archive_project"));
}

QString S::projects_dropdown_delete_project() const
{
    return intl::message(
        QStringLiteral("Delete project"), QStringLiteral("projects_dropdown_delete_project"));
}

QString S::projects_dropdown_leave_project() const
{
    return intl::message(
        QStringLiteral("Leave project"), QStringLiteral("projects_dropdown_leave_project"));
}

QString S::projects_dropdown_restore_project() const
{
    return intl::message(
        QStringLiteral("Restore project"), QStringLiteral("projects_dropdown_restore_project"));
}

QString S::projects_leave_message() const
{
    return intl::message(
        QStringLiteral("By entering the project name, you confirm to LEAVE this project. This can "
                       "not be undone! You will have to be reinvited to gain access."),
        QStringLiteral("projects_leave_message"));
}

QString S::projects_leave_title(const QString &projectName) const
{
    return intl::message(QString(QStringLiteral("Leave '") + projectName + QStringLiteral("'")),
        QStringLiteral("projects_leave_title"), { projectName });
}

QString S::projects_please_type_project_name(const QString &projectName) const
{
    return intl::message(
        QString(QStringLiteral("Please type '") + projectName + QStringLiteral("'.")),
        QStringLiteral("projects_please_type_project_name"), { projectName });
}

QString S::projects_project_archived(const QString &projectName) const
{
    return intl::message(QString(QStringLiteral("'") + projectName + QStringLiteral("' archived.")),
        QStringLiteral("projects_project_archived"), { projectName });
}

QString S::projects_project_restored(const QString &projectName) const
{
    return intl::message(QString(QStringLiteral("'") + projectName + QStringLiteral("' restored.")),
        QStringLiteral("projects_project_restored"), { projectName });
}

QString S::projects_project_snackbar_restore_action_label() const
{
    return intl::message(QStringLiteral("Restore"),
        QStringLiteral("projects_project_snackbar_restore_action_label"));
}

QString S::projects_retry_message() const
{
    return intl::message(QStringLiteral("You need to type the project name to confirm the action."),
        QStringLiteral("projects_retry_message"));
}

QString S::scene_title(const QString &sceneName) const
{
    return intl::message(QString(QStringLiteral("Scene ") + sceneName),
        QStringLiteral("scene_title"), { sceneName });
}

QString S::search_scene_suggestion(const QString &sceneName) const
{
    return intl::message(QString(QStringLiteral("Scene: ") + sceneName),
        QStringLiteral("search_scene_suggestion"), { sceneName });
}

QString S::settings_active_users(int count) const
{
    return intl::plural(count, QStringLiteral("settings_active_users"),
        QStringLiteral("1 active user"),
        QString(QString::number(count) + QStringLiteral(" active users")),
        std::optional<QString>(QStringLiteral("No active users")));
}

QString S::settings_analytics_subtitle() const
{
    return intl::message(QStringLiteral("Help us understand how our users use the app."),
        QStringLiteral("settings_analytics_subtitle"));
}

QString S::settings_analytics_title() const
{
    return intl::message(QStringLiteral("Analytics"), QStringLiteral("settings_analytics_title"));
}

QString S::settings_api_change_title() const
{
    return intl::message(QStringLiteral("API Tokens"), QStringLiteral("settings_api_change_title"));
}

QString S::settings_aspect_ratio_title() const
{
    return intl::message(
        QStringLiteral("Aspect Ratio"), QStringLiteral("settings_aspect_ratio_title"));
}

QString S::settings_beta_disabled() const
{
    return intl::message(
        QStringLiteral("Use stable version"), QStringLiteral("settings_beta_disabled"));
}

QString S::settings_beta_title() const
{
    return intl::message(QStringLiteral("Beta"), QStringLiteral("settings_beta_title"));
}

QString S::settings_change_password_title() const
{
    return intl::message(
        QStringLiteral("Change Password"), QStringLiteral("settings_change_password_title"));
}

QString S::settings_crash_reports_subtitle() const
{
    return intl::message(
        QStringLiteral("Send anonymous crash reports so we can fix issues faster."),
        QStringLiteral("settings_crash_reports_subtitle"));
}

QString S::settings_crash_reports_title() const
{
    return intl::message(
        QStringLiteral("Crash Reports"), QStringLiteral("settings_crash_reports_title"));
}

QString S::settings_downloader_destination_title() const
{
    return intl::message(QStringLiteral("Destination folder"),
        QStringLiteral("settings_downloader_destination_title"));
}

QString S::settings_hasToBeChangedInSilverstack() const
{
    return intl::message(QStringLiteral("Has to be changed in Silverstack"),
        QStringLiteral("settings_hasToBeChangedInSilverstack"));
}

QString S::settings_identity_title() const
{
    return intl::message(QStringLiteral("Identity"), QStringLiteral("settings_identity_title"));
}

QString S::settings_metadata_api_title() const
{
    return intl::message(QStringLiteral("API"), QStringLiteral("settings_metadata_api_title"));
}

QString S::settings_metadata_source_title() const
{
    return intl::message(
        QStringLiteral("Source"), QStringLiteral("settings_metadata_source_title"));
}

QString S::settings_mfa_title() const
{
    return intl::message(
        QStringLiteral("Multi-Factor Authentication"), QStringLiteral("settings_mfa_title"));
}

QString S::settings_newsletter_subtitle() const
{
    return intl::message(QStringLiteral("Get the latest news about KESTRANE (max 4 mails a year)."),
        QStringLiteral("settings_newsletter_subtitle"));
}

QString S::settings_newsletter_title() const
{
    return intl::message(QStringLiteral("Newsletter"), QStringLiteral("settings_newsletter_title"));
}

QString S::settings_password_title() const
{
    return intl::message(QStringLiteral("Password"), QStringLiteral("settings_password_title"));
}

QString S::settings_project_client_edit_title() const
{
    return intl::message(QStringLiteral("Client / Production Company"),
        QStringLiteral("settings_project_client_edit_title"));
}

QString S::settings_project_client_field_hint() const
{
    return intl::message(
        QStringLiteral("Client"), QStringLiteral("settings_project_client_field_hint"));
}

QString S::settings_project_client_metadata_source_title() const
{
    return intl::message(QStringLiteral("Metadata Source"),
        QStringLiteral("settings_project_client_metadata_source_title"));
}

QString S::settings_project_client_title() const
{
    return intl::message(QStringLiteral("Client / Production Company"),
        QStringLiteral("settings_project_client_title"));
}

QString S::settings_project_name_edit_title() const
{
    return intl::message(
        QStringLiteral("Project Name"), QStringLiteral("settings_project_name_edit_title"));
}

QString S::settings_project_name_field_hint() const
{
    return intl::message(
        QStringLiteral("Name"), QStringLiteral("settings_project_name_field_hint"));
}

QString S::settings_project_name_title() const
{
    return intl::message(QStringLiteral("Name"), QStringLiteral("settings_project_name_title"));
}

QString S::settings_section_Uploader() const
{
    return intl::message(QStringLiteral("Uploader"), QStringLiteral("settings_section_Uploader"));
}

QString S::settings_section_app() const
{
    return intl::message(QStringLiteral("App"), QStringLiteral("settings_section_app"));
}

QString S::settings_section_current_project() const
{
    return intl::message(
        QStringLiteral("Current project"), QStringLiteral("settings_section_current_project"));
}

QString S::settings_section_downloader() const
{
    return intl::message(
        QStringLiteral("Downloader"), QStringLiteral("settings_section_downloader"));
}

QString S::settings_section_metadata() const
{
    return intl::message(QStringLiteral("Metadata"), QStringLiteral("settings_section_metadata"));
}

QString S::settings_section_my_accounts() const
{
    return intl::message(
        QStringLiteral("My Accounts"), QStringLiteral("settings_section_my_accounts"));
}

QString S::settings_section_security() const
{
    return intl::message(QStringLiteral("Security"), QStringLiteral("settings_section_security"));
}

QString S::settings_section_user() const
{
    return intl::message(QStringLiteral("User"), QStringLiteral("settings_section_user"));
}

QString S::settings_section_version() const
{
    return intl::message(QStringLiteral("Version"), QStringLiteral("settings_section_version"));
}

QString S::settings_security_add_watermark_title() const
{
    return intl::message(
        QStringLiteral("Add watermark"), QStringLiteral("settings_security_add_watermark_title"));
}

QString S::settings_security_require_2FA_title() const
{
    return intl::message(QStringLiteral("Require two factor authentication"),
        QStringLiteral("settings_security_require_2FA_title"));
}

QString S::settings_title() const
{
    return intl::message(QStringLiteral("Settings"), QStringLiteral("settings_title"));
}

QString S::settings_uploader_watchfolder_title() const
{
    return intl::message(QStringLiteral("Watchfolder for all projects"),
        QStringLiteral("settings_uploader_watchfolder_title"));
}

QString S::settings_users_title() const
{
    return intl::message(QStringLiteral("Users"), QStringLiteral("settings_users_title"));
}

QString S::setttings_beta_enabled() const
{
    return intl::message(
        QStringLiteral("Receive latest beta versions"), QStringLiteral("setttings_beta_enabled"));
}

QString S::snackbar_undo_action() const
{
    return intl::message(QStringLiteral("Undo"), QStringLiteral("snackbar_undo_action"));
}

QString S::sort_by() const
{
    return intl::message(QStringLiteral("Sort by"), QStringLiteral("sort_by"));
}

QString S::sort_by_clip_name() const
{
    return intl::message(QStringLiteral("Clip name"), QStringLiteral("sort_by_clip_name"));
}

QString S::sort_by_scene_info() const
{
    return intl::message(QStringLiteral("Scene info"), QStringLiteral("sort_by_scene_info"));
}

QString S::sort_by_timecode() const
{
    return intl::message(QStringLiteral("Timecode"), QStringLiteral("sort_by_timecode"));
}

QString S::users_cantDeleteCurrentUser() const
{
    return intl::message(
        QStringLiteral("Can't delete current user"), QStringLiteral("users_cantDeleteCurrentUser"));
}

QString S::users_cant_remove_my_admin_permission() const
{
    return intl::message(QStringLiteral("Can't remove my admin permission"),
        QStringLiteral("users_cant_remove_my_admin_permission"));
}

QString S::users_removed_from_project(const QString &firstName, const QString &lastName) const
{
    return intl::message(QString(firstName + QStringLiteral(" ") + lastName
                             + QStringLiteral(" has been removed from the project.")),
        QStringLiteral("users_removed_from_project"), { firstName, lastName });
}

QString S::video_not_available() const
{
    return intl::message(
        QStringLiteral("Video not available"), QStringLiteral("video_not_available"));
}

QString S::web_please_download_app() const
{
    return intl::message(
        QStringLiteral("Please download our app to use KESTRANE on your mobile device."),
        QStringLiteral("web_please_download_app"));
}

QString S::web_safari_not_supportet() const
{
    return intl::message(QStringLiteral("Safari is currently not supported."),
        QStringLiteral("web_safari_not_supportet"));
}

QString S::web_use_other_browser_or_download_app() const
{
    return intl::message(
        QStringLiteral("Please use Chrome or Firefox to access KESTRANE or download our app."),
        QStringLiteral("web_use_other_browser_or_download_app"));
}

} // namespace kestrane::l10n
