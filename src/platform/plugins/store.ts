// The key-value store plug-in: the settings file "settings.json" in the
// program's data folder, written whole on every save.
import { pluginCall } from '../native';

export interface KeyValueStore {
  get<T = unknown>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<boolean>;
  entries(): Promise<[string, unknown][]>;
  save(): Promise<void>;
}

export function openStore(file = 'settings.json'): KeyValueStore {
  return {
    async get<T>(key: string) {
      const v = await pluginCall<T | null>('store', 'get', { file, key });
      return v === null ? undefined : v;
    },
    async set(key, value) {
      await pluginCall('store', 'set', { file, key, value });
    },
    async delete(key) {
      return pluginCall<boolean>('store', 'delete', { file, key });
    },
    async entries() {
      return pluginCall<[string, unknown][]>('store', 'entries', { file });
    },
    async save() {
      await pluginCall('store', 'save', { file });
    },
  };
}
