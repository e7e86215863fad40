/** A notification as the service sends it; an update with the same id replaces the old entry. */
export interface Notification {
  id: string;
  status: string;
  kind: string;
  title: string;
  body?: string;
  createdAt: string;
  [member: string]: unknown;
}

/** One parsed event of the live stream. */
export interface StreamEvent {
  type: string;
  data: string;
}
