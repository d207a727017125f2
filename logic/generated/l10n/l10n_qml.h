// Written by generate_l10n.py from intl/messages_en.json; do not edit.
#pragma once
// The localised texts for QML: the singleton S of the module "Kestrane".
//
//   Text { text: S.login_password }                    a plain text is a property
//   Text { text: S.projects_archive_title(name) }      a text with arguments or a count is a
//                                                       function-valued property
//
// Every property announces a change when the process default locale changes, so bindings like
// the ones above follow the locale, the function-valued ones included.

#include "generated/l10n/l10n.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kestrane::l10n
{

class Strings : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(S)
    QML_SINGLETON
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
    Q_PROPERTY(QString api_contact_text READ api_contact_text NOTIFY localeChanged)
    Q_PROPERTY(QString api_intro_text READ api_intro_text NOTIFY localeChanged)
    Q_PROPERTY(QString button_archive READ button_archive NOTIFY localeChanged)
    Q_PROPERTY(QString button_cancel_cupertino READ button_cancel_cupertino NOTIFY localeChanged)
    Q_PROPERTY(QString button_cancel_material READ button_cancel_material NOTIFY localeChanged)
    Q_PROPERTY(QString button_close READ button_close NOTIFY localeChanged)
    Q_PROPERTY(QString button_delete READ button_delete NOTIFY localeChanged)
    Q_PROPERTY(QString button_discard_cupertino READ button_discard_cupertino NOTIFY localeChanged)
    Q_PROPERTY(QString button_done READ button_done NOTIFY localeChanged)
    Q_PROPERTY(QString button_leave READ button_leave NOTIFY localeChanged)
    Q_PROPERTY(QString button_ok_cupertino READ button_ok_cupertino NOTIFY localeChanged)
    Q_PROPERTY(QString button_ok_material READ button_ok_material NOTIFY localeChanged)
    Q_PROPERTY(QString button_save READ button_save NOTIFY localeChanged)
    Q_PROPERTY(QString button_send READ button_send NOTIFY localeChanged)
    Q_PROPERTY(QString button_skip READ button_skip NOTIFY localeChanged)
    Q_PROPERTY(QString clearRating READ clearRating NOTIFY localeChanged)
    Q_PROPERTY(QString clip_delete_can_not_be_undone READ clip_delete_can_not_be_undone NOTIFY
            localeChanged)
    Q_PROPERTY(QString clip_detail_comments READ clip_detail_comments NOTIFY localeChanged)
    Q_PROPERTY(QString comments_add_comment READ comments_add_comment NOTIFY localeChanged)
    Q_PROPERTY(
        QString comments_script_supervisor READ comments_script_supervisor NOTIFY localeChanged)
    Q_PROPERTY(QString comments_video_assistant READ comments_video_assistant NOTIFY localeChanged)
    Q_PROPERTY(QString disable_button READ disable_button NOTIFY localeChanged)
    Q_PROPERTY(QString disabled READ disabled NOTIFY localeChanged)
    Q_PROPERTY(QString downloadClip READ downloadClip NOTIFY localeChanged)
    Q_PROPERTY(QString enabled READ enabled NOTIFY localeChanged)
    Q_PROPERTY(QString homeBins READ homeBins NOTIFY localeChanged)
    Q_PROPERTY(QString homeDays READ homeDays NOTIFY localeChanged)
    Q_PROPERTY(QString homeScenes READ homeScenes NOTIFY localeChanged)
    Q_PROPERTY(QString home_add_project READ home_add_project NOTIFY localeChanged)
    Q_PROPERTY(QString home_log_out_and_show_demo_project READ home_log_out_and_show_demo_project
            NOTIFY localeChanged)
    Q_PROPERTY(QString home_no_current_projects_available READ home_no_current_projects_available
            NOTIFY localeChanged)
    Q_PROPERTY(QString home_open_documentation READ home_open_documentation NOTIFY localeChanged)
    Q_PROPERTY(
        QString home_there_are_no_clips_yet READ home_there_are_no_clips_yet NOTIFY localeChanged)
    Q_PROPERTY(
        QString invite_could_not_invite_user READ invite_could_not_invite_user NOTIFY localeChanged)
    Q_PROPERTY(QString invite_discard_user_info READ invite_discard_user_info NOTIFY localeChanged)
    Q_PROPERTY(QString invite_email READ invite_email NOTIFY localeChanged)
    Q_PROPERTY(QString invite_first_name READ invite_first_name NOTIFY localeChanged)
    Q_PROPERTY(QString invite_last_name READ invite_last_name NOTIFY localeChanged)
    Q_PROPERTY(QString invite_please_enter_a_last_name READ invite_please_enter_a_last_name NOTIFY
            localeChanged)
    Q_PROPERTY(
        QString invite_please_enter_a_name READ invite_please_enter_a_name NOTIFY localeChanged)
    Q_PROPERTY(QString invite_please_enter_valid_email_address READ
            invite_please_enter_valid_email_address NOTIFY localeChanged)
    Q_PROPERTY(QString invite_title READ invite_title NOTIFY localeChanged)
    Q_PROPERTY(QString job_verify_job READ job_verify_job NOTIFY localeChanged)
    Q_PROPERTY(QString jobs_copy_job READ jobs_copy_job NOTIFY localeChanged)
    Q_PROPERTY(QString jobs_hide_read_jobs READ jobs_hide_read_jobs NOTIFY localeChanged)
    Q_PROPERTY(QString jobs_offload_job READ jobs_offload_job NOTIFY localeChanged)
    Q_PROPERTY(QString jobs_relink_job READ jobs_relink_job NOTIFY localeChanged)
    Q_PROPERTY(QString jobs_render_job READ jobs_render_job NOTIFY localeChanged)
    Q_PROPERTY(QString jobs_show_read_jobs READ jobs_show_read_jobs NOTIFY localeChanged)
    Q_PROPERTY(QString jobs_title READ jobs_title NOTIFY localeChanged)
    Q_PROPERTY(QString jobs_unknown_job_type READ jobs_unknown_job_type NOTIFY localeChanged)
    Q_PROPERTY(QString jobs_upload_job READ jobs_upload_job NOTIFY localeChanged)
    Q_PROPERTY(QString login READ login NOTIFY localeChanged)
    Q_PROPERTY(QString login_email READ login_email NOTIFY localeChanged)
    Q_PROPERTY(QString login_face READ login_face NOTIFY localeChanged)
    Q_PROPERTY(QString login_face_ios READ login_face_ios NOTIFY localeChanged)
    Q_PROPERTY(QString login_fingerprint READ login_fingerprint NOTIFY localeChanged)
    Q_PROPERTY(QString login_fingerprint_ios READ login_fingerprint_ios NOTIFY localeChanged)
    Q_PROPERTY(QString login_forgot_password READ login_forgot_password NOTIFY localeChanged)
    Q_PROPERTY(QString login_login_denied READ login_login_denied NOTIFY localeChanged)
    Q_PROPERTY(
        QString login_no_valid_email_address READ login_no_valid_email_address NOTIFY localeChanged)
    Q_PROPERTY(QString login_password READ login_password NOTIFY localeChanged)
    Q_PROPERTY(
        QString login_password_is_too_short READ login_password_is_too_short NOTIFY localeChanged)
    Q_PROPERTY(QString login_passwords_do_not_match_error READ login_passwords_do_not_match_error
            NOTIFY localeChanged)
    Q_PROPERTY(
        QString login_passwords_dont_match READ login_passwords_dont_match NOTIFY localeChanged)
    Q_PROPERTY(QString login_reason_for_biometric_authentication READ
            login_reason_for_biometric_authentication NOTIFY localeChanged)
    Q_PROPERTY(QString login_request_password_reset_link_title READ
            login_request_password_reset_link_title NOTIFY localeChanged)
    Q_PROPERTY(QString login_reset_password_action_label READ login_reset_password_action_label
            NOTIFY localeChanged)
    Q_PROPERTY(QString login_retype_password READ login_retype_password NOTIFY localeChanged)
    Q_PROPERTY(QString login_show_demo_project READ login_show_demo_project NOTIFY localeChanged)
    Q_PROPERTY(QString login_sign_up_button READ login_sign_up_button NOTIFY localeChanged)
    Q_PROPERTY(QString logout_tooltip READ logout_tooltip NOTIFY localeChanged)
    Q_PROPERTY(QString metadata READ metadata NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_duration READ metadata_duration NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_file_size READ metadata_file_size NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_filter READ metadata_filter NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_focal_length READ metadata_focal_length NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_focus_distance READ metadata_focus_distance NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_fstop READ metadata_fstop NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_iso READ metadata_iso NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_lens READ metadata_lens NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_nd_filter READ metadata_nd_filter NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_sensor_fps READ metadata_sensor_fps NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_shutter READ metadata_shutter NOTIFY localeChanged)
    Q_PROPERTY(
        QString metadata_source_ale_subtitle READ metadata_source_ale_subtitle NOTIFY localeChanged)
    Q_PROPERTY(
        QString metadata_source_ale_title READ metadata_source_ale_title NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_source_silverstack_locked_to_machine READ
            metadata_source_silverstack_locked_to_machine NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_source_silverstack_title READ metadata_source_silverstack_title
            NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_tc_start READ metadata_tc_start NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_tint READ metadata_tint NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_tstop READ metadata_tstop NOTIFY localeChanged)
    Q_PROPERTY(QString metadata_white_point READ metadata_white_point NOTIFY localeChanged)
    Q_PROPERTY(QString mfa_disable_text READ mfa_disable_text NOTIFY localeChanged)
    Q_PROPERTY(QString mfa_disable_title READ mfa_disable_title NOTIFY localeChanged)
    Q_PROPERTY(QString mfa_disable_tooltip READ mfa_disable_tooltip NOTIFY localeChanged)
    Q_PROPERTY(QString mfa_email_not_verified READ mfa_email_not_verified NOTIFY localeChanged)
    Q_PROPERTY(QString mfa_email_verification_send_tooltip READ mfa_email_verification_send_tooltip
            NOTIFY localeChanged)
    Q_PROPERTY(
        QString mfa_email_verification_text READ mfa_email_verification_text NOTIFY localeChanged)
    Q_PROPERTY(QString mfa_email_verified READ mfa_email_verified NOTIFY localeChanged)
    Q_PROPERTY(QString mfa_enabled_title READ mfa_enabled_title NOTIFY localeChanged)
    Q_PROPERTY(QString mfa_login_too_old_disable_text READ mfa_login_too_old_disable_text NOTIFY
            localeChanged)
    Q_PROPERTY(QString mfa_login_too_old_text READ mfa_login_too_old_text NOTIFY localeChanged)
    Q_PROPERTY(QString mfa_login_too_old_title READ mfa_login_too_old_title NOTIFY localeChanged)
    Q_PROPERTY(QString mfa_phone_number_label READ mfa_phone_number_label NOTIFY localeChanged)
    Q_PROPERTY(QString mfa_retry_button READ mfa_retry_button NOTIFY localeChanged)
    Q_PROPERTY(QString migrateSilvermetadata_source_silverstack_migrate_button READ
            migrateSilvermetadata_source_silverstack_migrate_button NOTIFY localeChanged)
    Q_PROPERTY(QString migrateSilvermetadata_source_silverstack_unlinked_message READ
            migrateSilvermetadata_source_silverstack_unlinked_message NOTIFY localeChanged)
    Q_PROPERTY(QString navigationHelp READ navigationHelp NOTIFY localeChanged)
    Q_PROPERTY(QString navigationJobs READ navigationJobs NOTIFY localeChanged)
    Q_PROPERTY(QString navigationLogout READ navigationLogout NOTIFY localeChanged)
    Q_PROPERTY(QString navigationProjects READ navigationProjects NOTIFY localeChanged)
    Q_PROPERTY(QString navigationReports READ navigationReports NOTIFY localeChanged)
    Q_PROPERTY(QString navigationSettings READ navigationSettings NOTIFY localeChanged)
    Q_PROPERTY(QString pageReports READ pageReports NOTIFY localeChanged)
    Q_PROPERTY(QString permission_advanced_video_options READ permission_advanced_video_options
            NOTIFY localeChanged)
    Q_PROPERTY(QString permission_advanced_video_options_description READ
            permission_advanced_video_options_description NOTIFY localeChanged)
    Q_PROPERTY(QString permission_comments READ permission_comments NOTIFY localeChanged)
    Q_PROPERTY(QString permission_comments_description READ permission_comments_description NOTIFY
            localeChanged)
    Q_PROPERTY(
        QString permission_dailies_manager READ permission_dailies_manager NOTIFY localeChanged)
    Q_PROPERTY(QString permission_dailies_manager_description READ
            permission_dailies_manager_description NOTIFY localeChanged)
    Q_PROPERTY(QString permission_hidden READ permission_hidden NOTIFY localeChanged)
    Q_PROPERTY(QString permission_hidden_description READ permission_hidden_description NOTIFY
            localeChanged)
    Q_PROPERTY(QString permission_metadata READ permission_metadata NOTIFY localeChanged)
    Q_PROPERTY(QString permission_metadata_description READ permission_metadata_description NOTIFY
            localeChanged)
    Q_PROPERTY(QString permission_transfers READ permission_transfers NOTIFY localeChanged)
    Q_PROPERTY(QString permission_uncircled READ permission_uncircled NOTIFY localeChanged)
    Q_PROPERTY(QString permission_uncircled_description READ permission_uncircled_description NOTIFY
            localeChanged)
    Q_PROPERTY(QString permissions_download READ permissions_download NOTIFY localeChanged)
    Q_PROPERTY(QString privacy_analytics_text READ privacy_analytics_text NOTIFY localeChanged)
    Q_PROPERTY(QString privacy_analytics_title READ privacy_analytics_title NOTIFY localeChanged)
    Q_PROPERTY(QString privacy_and READ privacy_and NOTIFY localeChanged)
    Q_PROPERTY(
        QString privacy_crash_reports_text READ privacy_crash_reports_text NOTIFY localeChanged)
    Q_PROPERTY(
        QString privacy_crash_reports_title READ privacy_crash_reports_title NOTIFY localeChanged)
    Q_PROPERTY(QString privacy_i_agree_to_the READ privacy_i_agree_to_the NOTIFY localeChanged)
    Q_PROPERTY(QString privacy_need_to_accept READ privacy_need_to_accept NOTIFY localeChanged)
    Q_PROPERTY(QString privacy_newsletter_text READ privacy_newsletter_text NOTIFY localeChanged)
    Q_PROPERTY(QString privacy_newsletter_title READ privacy_newsletter_title NOTIFY localeChanged)
    Q_PROPERTY(QString privacy_privacy_policy READ privacy_privacy_policy NOTIFY localeChanged)
    Q_PROPERTY(QString privacy_privacy_settings READ privacy_privacy_settings NOTIFY localeChanged)
    Q_PROPERTY(
        QString privacy_terms_and_conditions READ privacy_terms_and_conditions NOTIFY localeChanged)
    Q_PROPERTY(QString privacy_terms_title READ privacy_terms_title NOTIFY localeChanged)
    Q_PROPERTY(QString projects_archive_message READ projects_archive_message NOTIFY localeChanged)
    Q_PROPERTY(QString projects_confirmation_required READ projects_confirmation_required NOTIFY
            localeChanged)
    Q_PROPERTY(QString projects_delete_message READ projects_delete_message NOTIFY localeChanged)
    Q_PROPERTY(QString projects_dropdown_archive_project READ projects_dropdown_archive_project
            NOTIFY localeChanged)
    Q_PROPERTY(QString projects_dropdown_delete_project READ projects_dropdown_delete_project NOTIFY
            localeChanged)
    Q_PROPERTY(QString projects_dropdown_leave_project READ projects_dropdown_leave_project NOTIFY
            localeChanged)
    Q_PROPERTY(QString projects_dropdown_restore_project READ projects_dropdown_restore_project
            NOTIFY localeChanged)
    Q_PROPERTY(QString projects_leave_message READ projects_leave_message NOTIFY localeChanged)
    Q_PROPERTY(QString projects_project_snackbar_restore_action_label READ
            projects_project_snackbar_restore_action_label NOTIFY localeChanged)
    Q_PROPERTY(QString projects_retry_message READ projects_retry_message NOTIFY localeChanged)
    Q_PROPERTY(
        QString settings_analytics_subtitle READ settings_analytics_subtitle NOTIFY localeChanged)
    Q_PROPERTY(QString settings_analytics_title READ settings_analytics_title NOTIFY localeChanged)
    Q_PROPERTY(
        QString settings_api_change_title READ settings_api_change_title NOTIFY localeChanged)
    Q_PROPERTY(
        QString settings_aspect_ratio_title READ settings_aspect_ratio_title NOTIFY localeChanged)
    Q_PROPERTY(QString settings_beta_disabled READ settings_beta_disabled NOTIFY localeChanged)
    Q_PROPERTY(QString settings_beta_title READ settings_beta_title NOTIFY localeChanged)
    Q_PROPERTY(QString settings_change_password_title READ settings_change_password_title NOTIFY
            localeChanged)
    Q_PROPERTY(QString settings_crash_reports_subtitle READ settings_crash_reports_subtitle NOTIFY
            localeChanged)
    Q_PROPERTY(
        QString settings_crash_reports_title READ settings_crash_reports_title NOTIFY localeChanged)
    Q_PROPERTY(QString settings_downloader_destination_title READ
            settings_downloader_destination_title NOTIFY localeChanged)
    Q_PROPERTY(QString settings_hasToBeChangedInSilverstack READ
            settings_hasToBeChangedInSilverstack NOTIFY localeChanged)
    Q_PROPERTY(QString settings_identity_title READ settings_identity_title NOTIFY localeChanged)
    Q_PROPERTY(
        QString settings_metadata_api_title READ settings_metadata_api_title NOTIFY localeChanged)
    Q_PROPERTY(QString settings_metadata_source_title READ settings_metadata_source_title NOTIFY
            localeChanged)
    Q_PROPERTY(QString settings_mfa_title READ settings_mfa_title NOTIFY localeChanged)
    Q_PROPERTY(
        QString settings_newsletter_subtitle READ settings_newsletter_subtitle NOTIFY localeChanged)
    Q_PROPERTY(
        QString settings_newsletter_title READ settings_newsletter_title NOTIFY localeChanged)
    Q_PROPERTY(QString settings_password_title READ settings_password_title NOTIFY localeChanged)
    Q_PROPERTY(QString settings_project_client_edit_title READ settings_project_client_edit_title
            NOTIFY localeChanged)
    Q_PROPERTY(QString settings_project_client_field_hint READ settings_project_client_field_hint
            NOTIFY localeChanged)
    Q_PROPERTY(QString settings_project_client_metadata_source_title READ
            settings_project_client_metadata_source_title NOTIFY localeChanged)
    Q_PROPERTY(QString settings_project_client_title READ settings_project_client_title NOTIFY
            localeChanged)
    Q_PROPERTY(QString settings_project_name_edit_title READ settings_project_name_edit_title NOTIFY
            localeChanged)
    Q_PROPERTY(QString settings_project_name_field_hint READ settings_project_name_field_hint NOTIFY
            localeChanged)
    Q_PROPERTY(
        QString settings_project_name_title READ settings_project_name_title NOTIFY localeChanged)
    Q_PROPERTY(
        QString settings_section_Uploader READ settings_section_Uploader NOTIFY localeChanged)
    Q_PROPERTY(QString settings_section_app READ settings_section_app NOTIFY localeChanged)
    Q_PROPERTY(QString settings_section_current_project READ settings_section_current_project NOTIFY
            localeChanged)
    Q_PROPERTY(
        QString settings_section_downloader READ settings_section_downloader NOTIFY localeChanged)
    Q_PROPERTY(
        QString settings_section_metadata READ settings_section_metadata NOTIFY localeChanged)
    Q_PROPERTY(
        QString settings_section_my_accounts READ settings_section_my_accounts NOTIFY localeChanged)
    Q_PROPERTY(
        QString settings_section_security READ settings_section_security NOTIFY localeChanged)
    Q_PROPERTY(QString settings_section_user READ settings_section_user NOTIFY localeChanged)
    Q_PROPERTY(QString settings_section_version READ settings_section_version NOTIFY localeChanged)
    Q_PROPERTY(QString settings_security_add_watermark_title READ
            settings_security_add_watermark_title NOTIFY localeChanged)
    Q_PROPERTY(QString settings_security_require_2FA_title READ settings_security_require_2FA_title
            NOTIFY localeChanged)
    Q_PROPERTY(QString settings_title READ settings_title NOTIFY localeChanged)
    Q_PROPERTY(QString settings_uploader_watchfolder_title READ settings_uploader_watchfolder_title
            NOTIFY localeChanged)
    Q_PROPERTY(QString settings_users_title READ settings_users_title NOTIFY localeChanged)
    Q_PROPERTY(QString setttings_beta_enabled READ setttings_beta_enabled NOTIFY localeChanged)
    Q_PROPERTY(QString snackbar_undo_action READ snackbar_undo_action NOTIFY localeChanged)
    Q_PROPERTY(QString sort_by READ sort_by NOTIFY localeChanged)
    Q_PROPERTY(QString sort_by_clip_name READ sort_by_clip_name NOTIFY localeChanged)
    Q_PROPERTY(QString sort_by_scene_info READ sort_by_scene_info NOTIFY localeChanged)
    Q_PROPERTY(QString sort_by_timecode READ sort_by_timecode NOTIFY localeChanged)
    Q_PROPERTY(
        QString users_cantDeleteCurrentUser READ users_cantDeleteCurrentUser NOTIFY localeChanged)
    Q_PROPERTY(QString users_cant_remove_my_admin_permission READ
            users_cant_remove_my_admin_permission NOTIFY localeChanged)
    Q_PROPERTY(QString video_not_available READ video_not_available NOTIFY localeChanged)
    Q_PROPERTY(QString web_please_download_app READ web_please_download_app NOTIFY localeChanged)
    Q_PROPERTY(QString web_safari_not_supportet READ web_safari_not_supportet NOTIFY localeChanged)
    Q_PROPERTY(QString web_use_other_browser_or_download_app READ
            web_use_other_browser_or_download_app NOTIFY localeChanged)
    Q_PROPERTY(QJSValue clipCount READ clipCount NOTIFY localeChanged)
    Q_PROPERTY(QJSValue clipsToBeUploaded READ clipsToBeUploaded NOTIFY localeChanged)
    Q_PROPERTY(QJSValue clips_delete READ clips_delete NOTIFY localeChanged)
    Q_PROPERTY(QJSValue clips_deleted READ clips_deleted NOTIFY localeChanged)
    Q_PROPERTY(QJSValue clips_selected READ clips_selected NOTIFY localeChanged)
    Q_PROPERTY(QJSValue invite_permissions_for_project READ invite_permissions_for_project NOTIFY
            localeChanged)
    Q_PROPERTY(QJSValue invite_sending_invite_to_email READ invite_sending_invite_to_email NOTIFY
            localeChanged)
    Q_PROPERTY(QJSValue login_mfa_challenge READ login_mfa_challenge NOTIFY localeChanged)
    Q_PROPERTY(QJSValue login_password_reset_link_has_been_sent READ
            login_password_reset_link_has_been_sent NOTIFY localeChanged)
    Q_PROPERTY(QJSValue mfa_challenge_text READ mfa_challenge_text NOTIFY localeChanged)
    Q_PROPERTY(QJSValue mfa_retry_in_button READ mfa_retry_in_button NOTIFY localeChanged)
    Q_PROPERTY(QJSValue projects_archive_title READ projects_archive_title NOTIFY localeChanged)
    Q_PROPERTY(QJSValue projects_archived_on READ projects_archived_on NOTIFY localeChanged)
    Q_PROPERTY(QJSValue projects_created_on READ projects_created_on NOTIFY localeChanged)
    Q_PROPERTY(QJSValue projects_delete_title READ projects_delete_title NOTIFY localeChanged)
    Q_PROPERTY(QJSValue projects_leave_title READ projects_leave_title NOTIFY localeChanged)
    Q_PROPERTY(QJSValue projects_please_type_project_name READ projects_please_type_project_name
            NOTIFY localeChanged)
    Q_PROPERTY(
        QJSValue projects_project_archived READ projects_project_archived NOTIFY localeChanged)
    Q_PROPERTY(
        QJSValue projects_project_restored READ projects_project_restored NOTIFY localeChanged)
    Q_PROPERTY(QJSValue scene_title READ scene_title NOTIFY localeChanged)
    Q_PROPERTY(QJSValue search_scene_suggestion READ search_scene_suggestion NOTIFY localeChanged)
    Q_PROPERTY(QJSValue settings_active_users READ settings_active_users NOTIFY localeChanged)
    Q_PROPERTY(
        QJSValue users_removed_from_project READ users_removed_from_project NOTIFY localeChanged)

public:
    explicit Strings(QJSEngine *engine, QObject *parent = nullptr);

    static Strings *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // The current locale name ("en_US" until a locale has been loaded).
    QString localeName() const;
    // Loads the texts of a locale given by name ("de", "de_CH", "de-CH").
    Q_INVOKABLE void load(const QString &localeName);
    // The text of an accessor with arguments or a count; what the function-valued properties call.
    Q_INVOKABLE QString textFor(const QString &key, const QVariantList &arguments) const;

    QString api_contact_text() const { return m_texts.api_contact_text(); }
    QString api_intro_text() const { return m_texts.api_intro_text(); }
    QString button_archive() const { return m_texts.button_archive(); }
    QString button_cancel_cupertino() const { return m_texts.button_cancel_cupertino(); }
    QString button_cancel_material() const { return m_texts.button_cancel_material(); }
    QString button_close() const { return m_texts.button_close(); }
    QString button_delete() const { return m_texts.button_delete(); }
    QString button_discard_cupertino() const { return m_texts.button_discard_cupertino(); }
    QString button_done() const { return m_texts.button_done(); }
    QString button_leave() const { return m_texts.button_leave(); }
    QString button_ok_cupertino() const { return m_texts.button_ok_cupertino(); }
    QString button_ok_material() const { return m_texts.button_ok_material(); }
    QString button_save() const { return m_texts.button_save(); }
    QString button_send() const { return m_texts.button_send(); }
    QString button_skip() const { return m_texts.button_skip(); }
    QString clearRating() const { return m_texts.clearRating(); }
    QString clip_delete_can_not_be_undone() const
    {
        return m_texts.clip_delete_can_not_be_undone();
    }
    QString clip_detail_comments() const { return m_texts.clip_detail_comments(); }
    QString comments_add_comment() const { return m_texts.comments_add_comment(); }
    QString comments_script_supervisor() const { return m_texts.comments_script_supervisor(); }
    QString comments_video_assistant() const { return m_texts.comments_video_assistant(); }
    QString disable_button() const { return m_texts.disable_button(); }
    QString disabled() const { return m_texts.disabled(); }
    QString downloadClip() const { return m_texts.downloadClip(); }
    QString enabled() const { return m_texts.enabled(); }
    QString homeBins() const { return m_texts.homeBins(); }
    QString homeDays() const { return m_texts.homeDays(); }
    QString homeScenes() const { return m_texts.homeScenes(); }
    QString home_add_project() const { return m_texts.home_add_project(); }
    QString home_log_out_and_show_demo_project() const
    {
        return m_texts.home_log_out_and_show_demo_project();
    }
    QString home_no_current_projects_available() const
    {
        return m_texts.home_no_current_projects_available();
    }
    QString home_open_documentation() const { return m_texts.home_open_documentation(); }
    QString home_there_are_no_clips_yet() const { return m_texts.home_there_are_no_clips_yet(); }
    QString invite_could_not_invite_user() const { return m_texts.invite_could_not_invite_user(); }
    QString invite_discard_user_info() const { return m_texts.invite_discard_user_info(); }
    QString invite_email() const { return m_texts.invite_email(); }
    QString invite_first_name() const { return m_texts.invite_first_name(); }
    QString invite_last_name() const { return m_texts.invite_last_name(); }
    QString invite_please_enter_a_last_name() const
    {
        return m_texts.invite_please_enter_a_last_name();
    }
    QString invite_please_enter_a_name() const { return m_texts.invite_please_enter_a_name(); }
    QString invite_please_enter_valid_email_address() const
    {
        return m_texts.invite_please_enter_valid_email_address();
    }
    QString invite_title() const { return m_texts.invite_title(); }
    QString job_verify_job() const { return m_texts.job_verify_job(); }
    QString jobs_copy_job() const { return m_texts.jobs_copy_job(); }
    QString jobs_hide_read_jobs() const { return m_texts.jobs_hide_read_jobs(); }
    QString jobs_offload_job() const { return m_texts.jobs_offload_job(); }
    QString jobs_relink_job() const { return m_texts.jobs_relink_job(); }
    QString jobs_render_job() const { return m_texts.jobs_render_job(); }
    QString jobs_show_read_jobs() const { return m_texts.jobs_show_read_jobs(); }
    QString jobs_title() const { return m_texts.jobs_title(); }
    QString jobs_unknown_job_type() const { return m_texts.jobs_unknown_job_type(); }
    QString jobs_upload_job() const { return m_texts.jobs_upload_job(); }
    QString login() const { return m_texts.login(); }
    QString login_email() const { return m_texts.login_email(); }
    QString login_face() const { return m_texts.login_face(); }
    QString login_face_ios() const { return m_texts.login_face_ios(); }
    QString login_fingerprint() const { return m_texts.login_fingerprint(); }
    QString login_fingerprint_ios() const { return m_texts.login_fingerprint_ios(); }
    QString login_forgot_password() const { return m_texts.login_forgot_password(); }
    QString login_login_denied() const { return m_texts.login_login_denied(); }
    QString login_no_valid_email_address() const { return m_texts.login_no_valid_email_address(); }
    QString login_password() const { return m_texts.login_password(); }
    QString login_password_is_too_short() const { return m_texts.login_password_is_too_short(); }
    QString login_passwords_do_not_match_error() const
    {
        return m_texts.login_passwords_do_not_match_error();
    }
    QString login_passwords_dont_match() const { return m_texts.login_passwords_dont_match(); }
    QString login_reason_for_biometric_authentication() const
    {
        return m_texts.login_reason_for_biometric_authentication();
    }
    QString login_request_password_reset_link_title() const
    {
        return m_texts.login_request_password_reset_link_title();
    }
    QString login_reset_password_action_label() const
    {
        return m_texts.login_reset_password_action_label();
    }
    QString login_retype_password() const { return m_texts.login_retype_password(); }
    QString login_show_demo_project() const { return m_texts.login_show_demo_project(); }
    QString login_sign_up_button() const { return m_texts.login_sign_up_button(); }
    QString logout_tooltip() const { return m_texts.logout_tooltip(); }
    QString metadata() const { return m_texts.metadata(); }
    QString metadata_duration() const { return m_texts.metadata_duration(); }
    QString metadata_file_size() const { return m_texts.metadata_file_size(); }
    QString metadata_filter() const { return m_texts.metadata_filter(); }
    QString metadata_focal_length() const { return m_texts.metadata_focal_length(); }
    QString metadata_focus_distance() const { return m_texts.metadata_focus_distance(); }
    QString metadata_fstop() const { return m_texts.metadata_fstop(); }
    QString metadata_iso() const { return m_texts.metadata_iso(); }
    QString metadata_lens() const { return m_texts.metadata_lens(); }
    QString metadata_nd_filter() const { return m_texts.metadata_nd_filter(); }
    QString metadata_sensor_fps() const { return m_texts.metadata_sensor_fps(); }
    QString metadata_shutter() const { return m_texts.metadata_shutter(); }
    QString metadata_source_ale_subtitle() const { return m_texts.metadata_source_ale_subtitle(); }
    QString metadata_source_ale_title() const { return m_texts.metadata_source_ale_title(); }
    QString metadata_source_silverstack_locked_to_machine() const
    {
        return m_texts.metadata_source_silverstack_locked_to_machine();
    }
    QString metadata_source_silverstack_title() const
    {
        return m_texts.metadata_source_silverstack_title();
    }
    QString metadata_tc_start() const { return m_texts.metadata_tc_start(); }
    QString metadata_tint() const { return m_texts.metadata_tint(); }
    QString metadata_tstop() const { return m_texts.metadata_tstop(); }
    QString metadata_white_point() const { return m_texts.metadata_white_point(); }
    QString mfa_disable_text() const { return m_texts.mfa_disable_text(); }
    QString mfa_disable_title() const { return m_texts.mfa_disable_title(); }
    QString mfa_disable_tooltip() const { return m_texts.mfa_disable_tooltip(); }
    QString mfa_email_not_verified() const { return m_texts.mfa_email_not_verified(); }
    QString mfa_email_verification_send_tooltip() const
    {
        return m_texts.mfa_email_verification_send_tooltip();
    }
    QString mfa_email_verification_text() const { return m_texts.mfa_email_verification_text(); }
    QString mfa_email_verified() const { return m_texts.mfa_email_verified(); }
    QString mfa_enabled_title() const { return m_texts.mfa_enabled_title(); }
    QString mfa_login_too_old_disable_text() const
    {
        return m_texts.mfa_login_too_old_disable_text();
    }
    QString mfa_login_too_old_text() const { return m_texts.mfa_login_too_old_text(); }
    QString mfa_login_too_old_title() const { return m_texts.mfa_login_too_old_title(); }
    QString mfa_phone_number_label() const { return m_texts.mfa_phone_number_label(); }
    QString mfa_retry_button() const { return m_texts.mfa_retry_button(); }
    QString migrateSilvermetadata_source_silverstack_migrate_button() const
    {
        return m_texts.migrateSilvermetadata_source_silverstack_migrate_button();
    }
    QString migrateSilvermetadata_source_silverstack_unlinked_message() const
    {
        return m_texts.migrateSilvermetadata_source_silverstack_unlinked_message();
    }
    QString navigationHelp() const { return m_texts.navigationHelp(); }
    QString navigationJobs() const { return m_texts.navigationJobs(); }
    QString navigationLogout() const { return m_texts.navigationLogout(); }
    QString navigationProjects() const { return m_texts.navigationProjects(); }
    QString navigationReports() const { return m_texts.navigationReports(); }
    QString navigationSettings() const { return m_texts.navigationSettings(); }
    QString pageReports() const { return m_texts.pageReports(); }
    QString permission_advanced_video_options() const
    {
        return m_texts.permission_advanced_video_options();
    }
    QString permission_advanced_video_options_description() const
    {
        return m_texts.permission_advanced_video_options_description();
    }
    QString permission_comments() const { return m_texts.permission_comments(); }
    QString permission_comments_description() const
    {
        return m_texts.permission_comments_description();
    }
    QString permission_dailies_manager() const { return m_texts.permission_dailies_manager(); }
    QString permission_dailies_manager_description() const
    {
        return m_texts.permission_dailies_manager_description();
    }
    QString permission_hidden() const { return m_texts.permission_hidden(); }
    QString permission_hidden_description() const
    {
        return m_texts.permission_hidden_description();
    }
    QString permission_metadata() const { return m_texts.permission_metadata(); }
    QString permission_metadata_description() const
    {
        return m_texts.permission_metadata_description();
    }
    QString permission_transfers() const { return m_texts.permission_transfers(); }
    QString permission_uncircled() const { return m_texts.permission_uncircled(); }
    QString permission_uncircled_description() const
    {
        return m_texts.permission_uncircled_description();
    }
    QString permissions_download() const { return m_texts.permissions_download(); }
    QString privacy_analytics_text() const { return m_texts.privacy_analytics_text(); }
    QString privacy_analytics_title() const { return m_texts.privacy_analytics_title(); }
    QString privacy_and() const { return m_texts.privacy_and(); }
    QString privacy_crash_reports_text() const { return m_texts.privacy_crash_reports_text(); }
    QString privacy_crash_reports_title() const { return m_texts.privacy_crash_reports_title(); }
    QString privacy_i_agree_to_the() const { return m_texts.privacy_i_agree_to_the(); }
    QString privacy_need_to_accept() const { return m_texts.privacy_need_to_accept(); }
    QString privacy_newsletter_text() const { return m_texts.privacy_newsletter_text(); }
    QString privacy_newsletter_title() const { return m_texts.privacy_newsletter_title(); }
    QString privacy_privacy_policy() const { return m_texts.privacy_privacy_policy(); }
    QString privacy_privacy_settings() const { return m_texts.privacy_privacy_settings(); }
    QString privacy_terms_and_conditions() const { return m_texts.privacy_terms_and_conditions(); }
    QString privacy_terms_title() const { return m_texts.privacy_terms_title(); }
    QString projects_archive_message() const { return m_texts.projects_archive_message(); }
    QString projects_confirmation_required() const
    {
        return m_texts.projects_confirmation_required();
    }
    QString projects_delete_message() const { return m_texts.projects_delete_message(); }
    QString projects_dropdown_archive_project() const
    {
        return m_texts.projects_dropdown_archive_project();
    }
    QString projects_dropdown_delete_project() const
    {
        return m_texts.projects_dropdown_delete_project();
    }
    QString projects_dropdown_leave_project() const
    {
        return m_texts.projects_dropdown_leave_project();
    }
    QString projects_dropdown_restore_project() const
    {
        return m_texts.projects_dropdown_restore_project();
    }
    QString projects_leave_message() const { return m_texts.projects_leave_message(); }
    QString projects_project_snackbar_restore_action_label() const
    {
        return m_texts.projects_project_snackbar_restore_action_label();
    }
    QString projects_retry_message() const { return m_texts.projects_retry_message(); }
    QString settings_analytics_subtitle() const { return m_texts.settings_analytics_subtitle(); }
    QString settings_analytics_title() const { return m_texts.settings_analytics_title(); }
    QString settings_api_change_title() const { return m_texts.settings_api_change_title(); }
    QString settings_aspect_ratio_title() const { return m_texts.settings_aspect_ratio_title(); }
    QString settings_beta_disabled() const { return m_texts.settings_beta_disabled(); }
    QString settings_beta_title() const { return m_texts.settings_beta_title(); }
    QString settings_change_password_title() const
    {
        return m_texts.settings_change_password_title();
    }
    QString settings_crash_reports_subtitle() const
    {
        return m_texts.settings_crash_reports_subtitle();
    }
    QString settings_crash_reports_title() const { return m_texts.settings_crash_reports_title(); }
    QString settings_downloader_destination_title() const
    {
        return m_texts.settings_downloader_destination_title();
    }
    QString settings_hasToBeChangedInSilverstack() const
    {
        return m_texts.settings_hasToBeChangedInSilverstack();
    }
    QString settings_identity_title() const { return m_texts.settings_identity_title(); }
    QString settings_metadata_api_title() const { return m_texts.settings_metadata_api_title(); }
    QString settings_metadata_source_title() const
    {
        return m_texts.settings_metadata_source_title();
    }
    QString settings_mfa_title() const { return m_texts.settings_mfa_title(); }
    QString settings_newsletter_subtitle() const { return m_texts.settings_newsletter_subtitle(); }
    QString settings_newsletter_title() const { return m_texts.settings_newsletter_title(); }
    QString settings_password_title() const { return m_texts.settings_password_title(); }
    QString settings_project_client_edit_title() const
    {
        return m_texts.settings_project_client_edit_title();
    }
    QString settings_project_client_field_hint() const
    {
        return m_texts.settings_project_client_field_hint();
    }
    QString settings_project_client_metadata_source_title() const
    {
        return m_texts.settings_project_client_metadata_source_title();
    }
    QString settings_project_client_title() const
    {
        return m_texts.settings_project_client_title();
    }
    QString settings_project_name_edit_title() const
    {
        return m_texts.settings_project_name_edit_title();
    }
    QString settings_project_name_field_hint() const
    {
        return m_texts.settings_project_name_field_hint();
    }
    QString settings_project_name_title() const { return m_texts.settings_project_name_title(); }
    QString settings_section_Uploader() const { return m_texts.settings_section_Uploader(); }
    QString settings_section_app() const { return m_texts.settings_section_app(); }
    QString settings_section_current_project() const
    {
        return m_texts.settings_section_current_project();
    }
    QString settings_section_downloader() const { return m_texts.settings_section_downloader(); }
    QString settings_section_metadata() const { return m_texts.settings_section_metadata(); }
    QString settings_section_my_accounts() const { return m_texts.settings_section_my_accounts(); }
    QString settings_section_security() const { return m_texts.settings_section_security(); }
    QString settings_section_user() const { return m_texts.settings_section_user(); }
    QString settings_section_version() const { return m_texts.settings_section_version(); }
    QString settings_security_add_watermark_title() const
    {
        return m_texts.settings_security_add_watermark_title();
    }
    QString settings_security_require_2FA_title() const
    {
        return m_texts.settings_security_require_2FA_title();
    }
    QString settings_title() const { return m_texts.settings_title(); }
    QString settings_uploader_watchfolder_title() const
    {
        return m_texts.settings_uploader_watchfolder_title();
    }
    QString settings_users_title() const { return m_texts.settings_users_title(); }
    QString setttings_beta_enabled() const { return m_texts.setttings_beta_enabled(); }
    QString snackbar_undo_action() const { return m_texts.snackbar_undo_action(); }
    QString sort_by() const { return m_texts.sort_by(); }
    QString sort_by_clip_name() const { return m_texts.sort_by_clip_name(); }
    QString sort_by_scene_info() const { return m_texts.sort_by_scene_info(); }
    QString sort_by_timecode() const { return m_texts.sort_by_timecode(); }
    QString users_cantDeleteCurrentUser() const { return m_texts.users_cantDeleteCurrentUser(); }
    QString users_cant_remove_my_admin_permission() const
    {
        return m_texts.users_cant_remove_my_admin_permission();
    }
    QString video_not_available() const { return m_texts.video_not_available(); }
    QString web_please_download_app() const { return m_texts.web_please_download_app(); }
    QString web_safari_not_supportet() const { return m_texts.web_safari_not_supportet(); }
    QString web_use_other_browser_or_download_app() const
    {
        return m_texts.web_use_other_browser_or_download_app();
    }
    QJSValue clipCount() { return function(QStringLiteral("clipCount")); }
    QJSValue clipsToBeUploaded() { return function(QStringLiteral("clipsToBeUploaded")); }
    QJSValue clips_delete() { return function(QStringLiteral("clips_delete")); }
    QJSValue clips_deleted() { return function(QStringLiteral("clips_deleted")); }
    QJSValue clips_selected() { return function(QStringLiteral("clips_selected")); }
    QJSValue invite_permissions_for_project()
    {
        return function(QStringLiteral("invite_permissions_for_project"));
    }
    QJSValue invite_sending_invite_to_email()
    {
        return function(QStringLiteral("invite_sending_invite_to_email"));
    }
    QJSValue login_mfa_challenge() { return function(QStringLiteral("login_mfa_challenge")); }
    QJSValue login_password_reset_link_has_been_sent()
    {
        return function(QStringLiteral("login_password_reset_link_has_been_sent"));
    }
    QJSValue mfa_challenge_text() { return function(QStringLiteral("mfa_challenge_text")); }
    QJSValue mfa_retry_in_button() { return function(QStringLiteral("mfa_retry_in_button")); }
    QJSValue projects_archive_title() { return function(QStringLiteral("projects_archive_title")); }
    QJSValue projects_archived_on() { return function(QStringLiteral("projects_archived_on")); }
    QJSValue projects_created_on() { return function(QStringLiteral("projects_created_on")); }
    QJSValue projects_delete_title() { return function(QStringLiteral("projects_delete_title")); }
    QJSValue projects_leave_title() { return function(QStringLiteral("projects_leave_title")); }
    QJSValue projects_please_type_project_name()
    {
        return function(QStringLiteral("projects_please_type_project_name"));
    }
    QJSValue projects_project_archived()
    {
        return function(QStringLiteral("projects_project_archived"));
    }
    QJSValue projects_project_restored()
    {
        return function(QStringLiteral("projects_project_restored"));
    }
    QJSValue scene_title() { return function(QStringLiteral("scene_title")); }
    QJSValue search_scene_suggestion()
    {
        return function(QStringLiteral("search_scene_suggestion"));
    }
    QJSValue settings_active_users() { return function(QStringLiteral("settings_active_users")); }
    QJSValue users_removed_from_project()
    {
        return function(QStringLiteral("users_removed_from_project"));
    }

Q_SIGNALS:
    void localeChanged();

private:
    QJSValue function(const QString &key);

    S m_texts;
    QJSEngine *m_engine;
    QHash<QString, QJSValue> m_functions;
};

} // namespace kestrane::l10n
