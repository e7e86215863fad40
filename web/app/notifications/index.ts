export * from './NotificationsProvider';
export * from './NotificationToast';
