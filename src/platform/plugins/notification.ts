// The notification plug-in: desktop notifications from the page.
import { pluginCall } from '../native';

export type Permission = 'granted' | 'denied' | 'default';

export function isPermissionGranted(): Promise<boolean> {
  return pluginCall('notification', 'is_permission_granted');
}

export function requestPermission(): Promise<Permission> {
  return pluginCall('notification', 'request_permission');
}

/** Shows a notification; resolves to its id. */
export function sendNotification(title: string, body?: string): Promise<number> {
  return pluginCall('notification', 'notify', body === undefined ? { title } : { title, body });
}
