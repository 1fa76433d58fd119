// The signed-in user's late-guest settings, kept per user on this computer.
import { computed, ref, watch, type Ref } from 'vue';
import { LATE_SETTINGS_KEY_PREFIX } from '../../core/storage-keys';
import { useUserStore } from '../../core/user-store';
import { DEFAULT_LATE_SETTINGS, parseLateSettings, type LateSettings } from '../../desk/late-settings';

export interface LateSettingsStore {
  settings: Readonly<Ref<LateSettings>>;
  save(next: LateSettings): void;
}

export function createLateSettings(): LateSettingsStore {
  const user = useUserStore();
  const key = computed(() => (user.userInfo?.id == null ? null : `${LATE_SETTINGS_KEY_PREFIX}${user.userInfo.id}`));
  const settings = ref<LateSettings>({ ...DEFAULT_LATE_SETTINGS });

  watch(key, (k) => (settings.value = parseLateSettings(k ? localStorage.getItem(k) : null)), { immediate: true });

  return {
    settings,
    save(next) {
      settings.value = { ...next };
      // Storage may be full or refused: the settings still hold for this session.
      if (key.value) {
        try {
          localStorage.setItem(key.value, JSON.stringify(next));
        } catch (error) {
          console.warn('[settings] late-guest settings not stored:', error);
        }
      }
    },
  };
}
