// Written by generate_l10n.py from intl/messages_en.json; do not edit.
#pragma once
// The localised texts: one accessor per message key, named like the key and carrying the key's
// English text, which it shows wherever the current locale's catalog lacks the key.

#include "intl/locale_id.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class QObject;

namespace kestrane::l10n
{

class S
{
public:
    // The object made by the most recent completed load. Reading it before the first load has
    // completed is a programming error: it throws std::logic_error.
    static std::shared_ptr<S> current();
    // The texts for a screen element: those of the localisation scope it lives in (the QML
    // engine that created it or one of its parents). `of` throws std::logic_error where there is
    // no scope or no locale has been loaded; `maybeOf` yields null there.
    static std::shared_ptr<S> of(const QObject *context);
    static std::shared_ptr<S> maybeOf(const QObject *context);
    // Registers the locale's catalog, makes the locale the process default and completes with a
    // new S, which becomes current. A locale without a catalog still completes; its texts are
    // then the English ones.
    static QCoro::Task<std::shared_ptr<S>> load(intl::LocaleId locale);
    // The locale name that load gives a locale: the language code alone when the locale has no
    // country code, otherwise language, script and country joined by "_".
    static QString localeNameOf(const intl::LocaleId &locale);

    // Test support: forgets the current S.
    static void resetCurrentForTesting();

    QString api_contact_text() const;
    QString api_intro_text() const;
    QString button_archive() const;
    QString button_cancel_cupertino() const;
    QString button_cancel_material() const;
    QString button_close() const;
    QString button_delete() const;
    QString button_discard_cupertino() const;
    QString button_done() const;
    QString button_leave() const;
    QString button_ok_cupertino() const;
    QString button_ok_material() const;
    QString button_save() const;
    QString button_send() const;
    QString button_skip() const;
    QString clearRating() const;
    QString clipCount(int count) const;
    QString clip_delete_can_not_be_undone() const;
    QString clip_detail_comments() const;
    QString clipsToBeUploaded(int count) const;
    QString clips_delete(int count) const;
    QString clips_deleted(int count) const;
    QString clips_selected(int count) const;
    QString comments_add_comment() const;
    QString comments_script_supervisor() const;
    QString comments_video_assistant() const;
    QString disable_button() const;
    QString disabled() const;
    QString downloadClip() const;
    QString enabled() const;
    QString homeBins() const;
    QString homeDays() const;
    QString homeScenes() const;
    QString home_add_project() const;
    QString home_log_out_and_show_demo_project() const;
    QString home_no_current_projects_available() const;
    QString home_open_documentation() const;
    QString home_there_are_no_clips_yet() const;
    QString invite_could_not_invite_user() const;
    QString invite_discard_user_info() const;
    QString invite_email() const;
    QString invite_first_name() const;
    QString invite_last_name() const;
    QString invite_permissions_for_project(const QString &projectName) const;
    QString invite_please_enter_a_last_name() const;
    QString invite_please_enter_a_name() const;
    QString invite_please_enter_valid_email_address() const;
    QString invite_sending_invite_to_email(const QString &email) const;
    QString invite_title() const;
    QString job_verify_job() const;
    QString jobs_copy_job() const;
    QString jobs_hide_read_jobs() const;
    QString jobs_offload_job() const;
    QString jobs_relink_job() const;
    QString jobs_render_job() const;
    QString jobs_show_read_jobs() const;
    QString jobs_title() const;
    QString jobs_unknown_job_type() const;
    QString jobs_upload_job() const;
    QString login() const;
    QString login_email() const;
    QString login_face() const;
    QString login_face_ios() const;
    QString login_fingerprint() const;
    QString login_fingerprint_ios() const;
    QString login_forgot_password() const;
    QString login_login_denied() const;
    QString login_mfa_challenge(const QString &phoneHint) const;
    QString login_no_valid_email_address() const;
    QString login_password() const;
    QString login_password_is_too_short() const;
    QString login_password_reset_link_has_been_sent(const QString &email) const;
    QString login_passwords_do_not_match_error() const;
    QString login_passwords_dont_match() const;
    QString login_reason_for_biometric_authentication() const;
    QString login_request_password_reset_link_title() const;
    QString login_reset_password_action_label() const;
    QString login_retype_password() const;
    QString login_show_demo_project() const;
    QString login_sign_up_button() const;
    QString logout_tooltip() const;
    QString metadata() const;
    QString metadata_duration() const;
    QString metadata_file_size() const;
    QString metadata_filter() const;
    QString metadata_focal_length() const;
    QString metadata_focus_distance() const;
    QString metadata_fstop() const;
    QString metadata_iso() const;
    QString metadata_lens() const;
    QString metadata_nd_filter() const;
    QString metadata_sensor_fps() const;
    QString metadata_shutter() const;
    QString metadata_source_ale_subtitle() const;
    QString metadata_source_ale_title() const;
    QString metadata_source_silverstack_locked_to_machine() const;
    QString metadata_source_silverstack_title() const;
    QString metadata_tc_start() const;
    QString metadata_tint() const;
    QString metadata_tstop() const;
    QString metadata_white_point() const;
    QString mfa_challenge_text(const QString &phoneNumber) const;
    QString mfa_disable_text() const;
    QString mfa_disable_title() const;
    QString mfa_disable_tooltip() const;
    QString mfa_email_not_verified() const;
    QString mfa_email_verification_send_tooltip() const;
    QString mfa_email_verification_text() const;
    QString mfa_email_verified() const;
    QString mfa_enabled_title() const;
    QString mfa_login_too_old_disable_text() const;
    QString mfa_login_too_old_text() const;
    QString mfa_login_too_old_title() const;
    QString mfa_phone_number_label() const;
    QString mfa_retry_button() const;
    QString mfa_retry_in_button(int seconds) const;
    QString migrateSilvermetadata_source_silverstack_migrate_button() const;
    QString migrateSilvermetadata_source_silverstack_unlinked_message() const;
    QString navigationHelp() const;
    QString navigationJobs() const;
    QString navigationLogout() const;
    QString navigationProjects() const;
    QString navigationReports() const;
    QString navigationSettings() const;
    QString pageReports() const;
    QString permission_advanced_video_options() const;
    QString permission_advanced_video_options_description() const;
    QString permission_comments() const;
    QString permission_comments_description() const;
    QString permission_dailies_manager() const;
    QString permission_dailies_manager_description() const;
    QString permission_hidden() const;
    QString permission_hidden_description() const;
    QString permission_metadata() const;
    QString permission_metadata_description() const;
    QString permission_transfers() const;
    QString permission_uncircled() const;
    QString permission_uncircled_description() const;
    QString permissions_download() const;
    QString privacy_analytics_text() const;
    QString privacy_analytics_title() const;
    QString privacy_and() const;
    QString privacy_crash_reports_text() const;
    QString privacy_crash_reports_title() const;
    QString privacy_i_agree_to_the() const;
    QString privacy_need_to_accept() const;
    QString privacy_newsletter_text() const;
    QString privacy_newsletter_title() const;
    QString privacy_privacy_policy() const;
    QString privacy_privacy_settings() const;
    QString privacy_terms_and_conditions() const;
    QString privacy_terms_title() const;
    QString projects_archive_message() const;
    QString projects_archive_title(const QString &projectName) const;
    QString projects_archived_on(const QString &date) const;
    QString projects_confirmation_required() const;
    QString projects_created_on(const QString &date) const;
    QString projects_delete_message() const;
    QString projects_delete_title(const QString &projectName) const;
    QString projects_dropdown_archive_project() const;
    QString projects_dropdown_delete_project() const;
    QString projects_dropdown_leave_project() const;
    QString projects_dropdown_restore_project() const;
    QString projects_leave_message() const;
    QString projects_leave_title(const QString &projectName) const;
    QString projects_please_type_project_name(const QString &projectName) const;
    QString projects_project_archived(const QString &projectName) const;
    QString projects_project_restored(const QString &projectName) const;
    QString projects_project_snackbar_restore_action_label() const;
    QString projects_retry_message() const;
    QString scene_title(const QString &sceneName) const;
    QString search_scene_suggestion(const QString &sceneName) const;
    QString settings_active_users(int count) const;
    QString settings_analytics_subtitle() const;
    QString settings_analytics_title() const;
    QString settings_api_change_title() const;
    QString settings_aspect_ratio_title() const;
    QString settings_beta_disabled() const;
    QString settings_beta_title() const;
    QString settings_change_password_title() const;
    QString settings_crash_reports_subtitle() const;
    QString settings_crash_reports_title() const;
    QString settings_downloader_destination_title() const;
    QString settings_hasToBeChangedInSilverstack() const;
    QString settings_identity_title() const;
    QString settings_metadata_api_title() const;
    QString settings_metadata_source_title() const;
    QString settings_mfa_title() const;
    QString settings_newsletter_subtitle() const;
    QString settings_newsletter_title() const;
    QString settings_password_title() const;
    QString settings_project_client_edit_title() const;
    QString settings_project_client_field_hint() const;
    QString settings_project_client_metadata_source_title() const;
    QString settings_project_client_title() const;
    QString settings_project_name_edit_title() const;
    QString settings_project_name_field_hint() const;
    QString settings_project_name_title() const;
    QString settings_section_Uploader() const;
    QString settings_section_app() const;
    QString settings_section_current_project() const;
    QString settings_section_downloader() const;
    QString settings_section_metadata() const;
    QString settings_section_my_accounts() const;
    QString settings_section_security() const;
    QString settings_section_user() const;
    QString settings_section_version() const;
    QString settings_security_add_watermark_title() const;
    QString settings_security_require_2FA_title() const;
    QString settings_title() const;
    QString settings_uploader_watchfolder_title() const;
    QString settings_users_title() const;
    QString setttings_beta_enabled() const;
    QString snackbar_undo_action() const;
    QString sort_by() const;
    QString sort_by_clip_name() const;
    QString sort_by_scene_info() const;
    QString sort_by_timecode() const;
    QString users_cantDeleteCurrentUser() const;
    QString users_cant_remove_my_admin_permission() const;
    QString users_removed_from_project(const QString &firstName, const QString &lastName) const;
    QString video_not_available() const;
    QString web_please_download_app() const;
    QString web_safari_not_supportet() const;
    QString web_use_other_browser_or_download_app() const;
};

} // namespace kestrane::l10n
