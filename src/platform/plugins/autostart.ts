// The start-at-login plug-in (the settings' "Launch at Login" switch).
import { pluginCall } from '../native';

export function isEnabled(): Promise<boolean> {
  return pluginCall('autostart', 'is_enabled');
}

export async function enable(): Promise<void> {
  await pluginCall('autostart', 'enable');
}

export async function disable(): Promise<void> {
  await pluginCall('autostart', 'disable');
}
