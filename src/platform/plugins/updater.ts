// The updater plug-in: asks for a newer version, then downloads and installs
// it. The program refuses an update whose signature does not verify.
import { pluginCall } from '../native';

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string;
  date: string;
}

/** Where the verified update went: `replaced` is true only when it replaced
 * the running program (an AppImage); otherwise it was only saved at `path`. */
export interface InstallResult {
  path: string;
  replaced: boolean;
}

export interface Update extends UpdateInfo {
  download(): Promise<void>;
  install(): Promise<InstallResult>;
  downloadAndInstall(): Promise<InstallResult>;
}

function installResult(value: unknown): InstallResult {
  const v = (value ?? {}) as Partial<InstallResult>;
  return { path: typeof v.path === 'string' ? v.path : '', replaced: v.replaced === true };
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
      return installResult(await pluginCall('updater', 'install'));
    },
    async downloadAndInstall() {
      return installResult(await pluginCall('updater', 'download_and_install'));
    },
  };
}
