// Said where the user works when page storage could not take what they made:
// it is there now but will not come back after a restart.
import './notKeptNotice.css';

export function NotKeptNotice({ className, message }: { className: string; message: string }) {
  return (
    <p className={`not-kept-notice ${className}`} role="status">
      {message}
    </p>
  );
}
