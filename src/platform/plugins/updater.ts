// The updater plug-in: asks for a newer version, then downloads and installs
// it. The program refuses an update whose signature does not verify.
import { pluginCall } from '../native';

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string;
  date: string;
}

export interface Update extends UpdateInfo {
  download(): Promise<void>;
  install(): Promise<void>;
  downloadAndInstall(): Promise<void>;
}

/** A newer version, or null when this one is current. */
export async function check(): Promise<Update | null> {
  const info = await pluginCall<UpdateInfo | null>('updater', 'check');
  if (!info) return null;
  return {
    ...info,
    notes: info.notes ?? '',
    date: info.date ?? '',
    async download() {
      await pluginCall('updater', 'download');
    },
    async install() {
      await pluginCall('updater', 'install');
    },
    async downloadAndInstall() {
      await pluginCall('updater', 'download_and_install');
    },
  };
}
