// Desktop notifications for the outcome of imports. Asks for permission the
// first time; shows nothing, and never fails, when permission is refused,
// notifications are unavailable or the page runs in a plain browser.
import { isDesktop } from './native';
import { isPermissionGranted, requestPermission, sendNotification } from './plugins/notification';

export async function notifyUser(title: string, body: string): Promise<void> {
  if (!isDesktop()) return;
  try {
    let granted = await isPermissionGranted();
    if (!granted) granted = (await requestPermission()) === 'granted';
    if (granted) await sendNotification(title, body);
  } catch {
    /* nothing to show */
  }
}
