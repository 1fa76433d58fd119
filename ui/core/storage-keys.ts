// Browser storage keys; all of them share the "sevaro_desk_" prefix.
export const SESSION_RECORD_KEY = 'sevaro_desk_auth';
export const DEV_TOKEN_KEY = 'sevaro_desk_token_dev';
export const REMEMBERED_PHONE_KEY = 'sevaro_desk_remember_username';
/** Followed by the user's id: that user's late-guest settings on this computer (not a secret). */
export const LATE_SETTINGS_KEY_PREFIX = 'sevaro_desk_late_settings_';
