#pragma once

// Registers the popup scripts with the ComponentRegistry so the "Popup/NAME" templates can
// carry them: "PopupManager", "MessageBox", "NetworkPopup", "AlramNotice", "ServerNotice",
// "TipsForm", "OddsPopup", "WebPageClick", "FanPageClick". References are template paths:
//   MessageBox   "mssText", "ok1Btn", "ok1BtnText", "cancelBtn", "cancelBtnText", "ok2Btn", "ok2BtnText"
//   NetworkPopup "mssLabel"      AlramNotice "mainpanel", "alramLabel"
//   ServerNotice "scllLabel", "noticeBG"   TipsForm "contentLabel"   OddsPopup "content"
void registerPopupComponents();
